#include "common/settings.h"

#include "core/files.h"

#include <algorithm>
#include <climits>

namespace {

// On Linux SimpleIni ends lines with LF; the file's lines end with CR LF.
class CrLfWriter : public CSimpleIniW::OutputWriter {
  public:
    explicit CrLfWriter(std::string& out) : out_(out) {}
    void Write(const char* text) override {
        for (; *text; ++text) {
            if (*text == '\n') out_ += '\r';
            out_ += *text;
        }
    }

  private:
    std::string& out_;
};

} // namespace

CSimpleIniW* NewSettingsIni() {
    return new CSimpleIniW(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
}

SI_Error LoadIniFile(CSimpleIniW& ini, LPCWSTR devicePath) {
    std::string bytes;
    if (!ReadDeviceFile(devicePath, bytes)) return SI_FILE;
    return LoadIniText(ini, bytes);
}

SI_Error LoadIniText(CSimpleIniW& ini, std::string_view data) {
    if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
    // The conversion quietly turns stray bytes into U+FFFD and a later save would write that
    // back, so a file that is not UTF-8 is one that cannot be loaded.
    if (!IsValidUtf8(data)) return SI_FAIL;
    // SimpleIni reads text up to its first NUL and would drop the rest, and a later save with
    // it: such a file is one that cannot be loaded either.
    if (data.find('\0') != std::string_view::npos) return SI_FAIL;
    return ini.LoadData(data.data(), data.size());
}

SI_Error SaveIniFile(CSimpleIniW& ini, LPCWSTR devicePath) {
    std::string text;
    CrLfWriter writer(text);
    const SI_Error rc = ini.Save(writer, /*a_bAddSignature=*/false);
    if (rc < 0) return rc;
    return ReplaceDeviceFile(devicePath, text) ? SI_OK : SI_FILE;
}

int GetIniNumber(const CSimpleIniW& ini, LPCWSTR section, LPCWSTR key) {
    return _wtoi(ini.GetValue(section, key, nullptr));
}

std::vector<TaskSection> TaskSectionsBelow(const CSimpleIniW& ini, int count) {
    std::vector<TaskSection> tasks;
    if (count <= 0) return tasks;
    CSimpleIniW::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const CSimpleIniW::Entry& entry : sections) {
        const WCHAR* name = entry.pItem;
        if (!*name || (*name == u'0' && name[1])) continue;
        long long value = 0;
        for (; *name >= u'0' && *name <= u'9' && value < INT_MAX; ++name)
            value = value * 10 + (*name - u'0');
        if (!*name && value < count)
            tasks.push_back({static_cast<int>(value), ini.GetSection(entry.pItem)});
    }
    std::sort(tasks.begin(), tasks.end(),
              [](const TaskSection& a, const TaskSection& b) { return a.index < b.index; });
    return tasks;
}

void ReadTaskTexts(const SectionKeys& keys, TaskTexts& texts) {
    texts = {};
    // With multiple keys off a section holds each key once (the value read last). The first
    // letter, folded to lower case, leaves at most two names a key can be (Path and Period), so a
    // key is compared in full once or twice. Folding by setting bit 5 turns some control
    // characters into digits, which the full comparison then tells from the weekday keys.
    for (const auto& [key, value] : keys) {
        const LPCWSTR name = key.pItem;
        const WCHAR first = name[0] | 0x20;
        for (const TaskKey& k : TaskKeys) {
            if ((k.name[0] | 0x20) != first || _wcsicmp(name, k.name) != 0) continue;
            TaskKeyText(texts, k) = value;
            break;
        }
    }
}

void WriteTaskTexts(CSimpleIniW& ini, LPCWSTR section, const TaskTexts& texts) {
    for (const TaskKey& k : TaskKeys)
        if (const LPCWSTR value = TaskKeyText(texts, k)) ini.SetValue(section, k.name, value);
}
