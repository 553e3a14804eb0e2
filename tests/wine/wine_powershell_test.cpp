// v.ps1 in PowerShell against vtrail.exe under Wine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"
#include "tests/wine/wine_world.h"

namespace {

// v.ps1 with vtrail.exe: VTRAIL names a launcher that runs it in Wine, and
// PowerShell drives D: to G: root at Wine's. The drive line and path taken
// out of the cmd-dialect script land for real, and a repeated command
// line cycles. (PowerShell on Linux tells case apart, so the names the
// cycle lands in are lower case.) The launcher runs it as on a Windows with
// UTF-8 code pages, where names outside 1252 come through too.
TEST(PowerShell, LandsWithVtrailExe) {
  if (std::string(PWSH_PROGRAM).empty())
    GTEST_SKIP() << "pwsh is not installed (tools/test installs it)";
  if (wine.utf8Locale.empty()) GTEST_SKIP() << "no hi_IN.UTF-8 locale (Debian: locales)";
  MakeUnicodeNames();
  MakeDirectory('g', "\\pw\\one\\two");
  const std::string deep = "\\pw\\" + std::string(200, 'p') + "\\" + std::string(100, 'q');
  MakeDirectory('g', deep + "\\far");
  MakeDirectory('g', "\\pw\\xone\\two");
  const std::string launcher = wine.root + "/vtrail-in-wine";
  {
    std::ofstream out(launcher);
    out << "#!/bin/sh\nLOCPATH='" << wine.utf8Locale << "' LC_ALL=hi_IN.UTF-8 exec '"
        << WINE64_PROGRAM << "' 'W:\\vtrail.exe' \"$@\"\n";
  }
  ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
  std::string script = ". '" + std::string(V_PS1) + "'\n";
  for (const char letter : {'d', 'e', 'f', 'g'}) {
    script += "$null = New-PSDrive -Name " + std::string(1, static_cast<char>(letter - 32)) +
              " -PSProvider FileSystem -Root '" + DriveDirectory(letter) + "'\n";
  }
  script +=
      "Set-Location D:\\\n"
      "v ab gh; (Get-Location).Path\n"
      "Set-Location G:\\pw\n"
      "v .one two; (Get-Location).Path\n"
      "v .one two; (Get-Location).Path\n"
      "v e: f: am zz; (Get-Location).Path\n"
      "v g: uni n01 '#'; (Get-Location).Path\n"
      "v g: uni '#' '\xE4\xB8\xAD'; (Get-Location).Path\n"
      "v g: pw '#' '#' far; (Get-Location).Path\n"
      "Set-Location D:\\\n"
      "v zz9x -ErrorAction SilentlyContinue; \"$? $LASTEXITCODE $((Get-Location).Path)\"\n";
  ProcessOptions options;
  options.environment = CurrentEnvironment();
  options.environment->push_back("VTRAIL=" + launcher);
  options.directory = DriveDirectory('d');
  options.timeoutSeconds = 120;
  const ProcessResult ran =
      RunProcess({PWSH_PROGRAM, "-NoLogo", "-NoProfile", "-Command", script}, options);
  EXPECT_EQ(ran.output,
            std::string("D:/abcdef/ghijklm\nG:/pw/one/two\nG:/pw/xone/two\nF:/gamma/zz9\n") +
                "G:/uni/n01/" + kUnicodeNames[0] + "\nG:/uni/n06/" + kUnicodeNames[5] +
                "\nG:" + Slashed(deep) + "/far\nFalse 1 D:/\n");
}

}  // namespace
