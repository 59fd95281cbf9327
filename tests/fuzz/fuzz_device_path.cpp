// The mapping of device paths to host paths, DevicePathToHost.
//
// An input is one byte of setting, then the device path:
//   bits 0-1 of the setting pick the host folders (kFolders below);
//   bit 7 set: the path is UTF-16 (pairs of bytes, low byte first), so it may hold any code
//   unit, lone surrogates too; clear: the path is UTF-8.
// The path ends at its first NUL character, as the callers' C strings do. Seeds start with
// "0" to "3", so they read as text.
//
// Properties:
// - the host path lies inside the root or the install folder: it is one of them, or one of
//   them followed by "/" and names;
// - after the folder, no name is empty, "." or "..", and the path is UTF-8;
// - "\" and "/" separate names alike.

#include "core/files.h"
#include "fuzz_util.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Folders {
    const char* root; // TIDEWAKE_ROOT
    const char* home; // TIDEWAKE_HOME
};

const Folders kFolders[4] = {
    {"/", "/home/user/.local/share/tidewake"},
    {"/srv/device/", "/srv/home//tidewake/"},                        // trailing and doubled slashes
    {"/srv/device", "/srv/device/Program Files/Quillmoor/Tidewake"}, // the install inside the root
    {"device root", "install folder"}, // relative: taken from the working folder
};

// Whether path is folder itself or lies below it; the rest, without its leading "/", goes to
// *names.
bool Inside(const std::string& path, const std::string& folder, std::string* names) {
    if (!path.starts_with(folder)) return false;
    std::string rest = path.substr(folder.size());
    if (!folder.ends_with('/')) {
        if (!rest.empty() && rest.front() != '/') return false;
        if (!rest.empty()) rest.erase(0, 1);
    }
    *names = rest;
    return true;
}

void CheckNames(const std::u16string& device, const std::string& host, const std::string& names) {
    if (names.empty()) return;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = names.find('/', start);
        const std::string name = names.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            fuzz::Fail("\"%s\" maps to \"%s\", with the name \"%s\"",
                       fuzz::Printable(device).c_str(), fuzz::Printable(host).c_str(),
                       name.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return -1;
    const std::uint8_t setting = data[0];
    const Folders& folders = kFolders[setting & 3];
    setenv("TIDEWAKE_ROOT", folders.root, 1);
    setenv("TIDEWAKE_HOME", folders.home, 1);
    ResetFolderMapping();

    std::u16string device;
    if (setting & 0x80) {
        for (std::size_t i = 1; i + 1 < size; i += 2)
            device += static_cast<WCHAR>(data[i] | data[i + 1] << 8);
    } else {
        device = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    device = device.substr(0, device.find(u'\0'));

    const std::string host = DevicePathToHost(device);
    std::string names;
    if (!Inside(host, InstallFolder(), &names) && !Inside(host, RootFolder(), &names))
        fuzz::Fail("\"%s\" maps to \"%s\", outside \"%s\" and \"%s\"",
                   fuzz::Printable(device).c_str(), fuzz::Printable(host).c_str(),
                   RootFolder().c_str(), InstallFolder().c_str());
    CheckNames(device, host, names);
    if (!IsValidUtf8(host))
        fuzz::Fail("\"%s\" maps to \"%s\", which is not UTF-8", fuzz::Printable(device).c_str(),
                   fuzz::Printable(host).c_str());

    std::u16string swapped = device;
    for (WCHAR& c : swapped)
        c = c == u'\\' ? u'/' : c == u'/' ? u'\\' : c;
    const std::string swappedHost = DevicePathToHost(swapped);
    if (swappedHost != host)
        fuzz::Fail("\"%s\" maps to \"%s\", with its separators swapped to \"%s\"",
                   fuzz::Printable(device).c_str(), fuzz::Printable(host).c_str(),
                   fuzz::Printable(swappedHost).c_str());
    return 0;
}
