// The ini reader on arbitrary text, with reads and writes that must keep the file's
// structure.
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzTargets.h"
#include "framework/core/IniFiles.h"

int kx::fuzz::Ini(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TMemIniFile ini(u"");
  ini.SetText(text);
  // Each read searches the file, so only the first sections and keys are read: the
  // target's own time stays linear in the input, as the reader's must be.
  int sections = 0;
  for (const TUnicodeString& section : ini.ReadSections()) {
    if (++sections > 16) break;
    int keys = 0;
    for (const TUnicodeString& key : ini.ReadSection(section)) {
      if (++keys > 16) break;
      ini.ReadString(section, key, u"");
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
      ini.ReadFloat(section, key, 0);
    }
  }
  if (!ini.WriteString(u"Fuzz", u"Key", u"Value")) std::abort();
  if (ini.ReadString(u"fuzz", u"key", u"") != u"Value") std::abort();
  // Reading the written text back gives the same document.
  TMemIniFile again(u"");
  again.SetText(ini.Text());
  if (again.Text() != ini.Text()) std::abort();
  if (again.ReadString(u"FUZZ", u"KEY", u"") != u"Value") std::abort();
  ini.EraseSection(u"Fuzz");
  return 0;
}
