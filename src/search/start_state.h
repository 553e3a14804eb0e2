// The start of a search: the state the command line asks for, and the
// entry into each drive searched.
#ifndef VTRAIL_SEARCH_START_STATE_H_
#define VTRAIL_SEARCH_START_STATE_H_

// Whether an argument names a drive ("d:"): a byte, then a colon.
bool IsDriveArgument(const char* argument);

// Builds the start state for the drive arguments and abbreviations in
// argv[1] to argv[argc - 1] (argv[0] is never looked at; the arguments are
// kept and lower-cased in place as the search goes), which hold at least
// one abbreviation and no separator. Enters the first drive, if any. False
// when the current directory that a start-here search needs cannot be
// read; the console has been told, unless `quiet`, which keeps everything
// off the console (completion runs while the user types).
bool PrepareSearch(int argc, char** argv, bool quiet);

// Makes the root of the drive under the drive cursor current and announces
// the drive on the console ("searching X:" for the first, ", X:" after).
void EnterDrive();

#endif  // VTRAIL_SEARCH_START_STATE_H_
