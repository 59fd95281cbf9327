// The program picker, used from the task editor's ">>" button on a device tree made by the test.

#include "system/run_host_program.h"
#include "setup_fixture.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What the picker shows.
struct PickerView {
    std::string folder; // the selected folder's text in the tree
    // Entries stand in the box's own order. The tests count on that order when they reach a filter
    // by a number of Down presses.
    std::vector<std::string> boxEntries;
    std::string filter; // the extension box's text
    // The top-level items of the file list, in the order shown. The list is read as flat, so
    // children of an item would not appear here.
    std::vector<std::string> files;
    // Empty when the file list has no selected item.
    std::string selectedFile;
};

// Gives an item's text as UTF-8. Item 0 is allowed and gives an empty string: no message is sent
// and the zeroed buffer is converted as it is. Look depends on this, since it passes on the answer
// to "which item is selected?" without checking it.
std::string TreeText(HWND tree, LRESULT item) {
    WCHAR text[PathRoom] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = reinterpret_cast<HTREEITEM>(item);
    tv.pszText = text;
    // The room is counted in characters and includes the terminating zero, so it must match the
    // size of the array above.
    tv.cchTextMax = PathRoom;
    if (item) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return Utf8(text);
}

// The picker's controls, in the order it makes them.
struct PickerControls {
    HWND fileList = nullptr, folderTree = nullptr, box = nullptr;
};

// Finds the controls by window class while walking the picker's direct children. The two tree
// views share a class, so only their order tells them apart: the first one met is the file list,
// the second the folder tree. Making them in another order would swap the two in every test. A
// control that is not found stays null, which the tests also use to tell whether the window in
// front is still the picker.
PickerControls ControlsOf(HWND picker) {
    PickerControls c;
    for (HWND w = GetWindow(picker, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        WCHAR name[32];
        GetClassNameW(w, name, 32);
        // Held as a string so that the comparisons below compare characters, not addresses.
        const std::u16string cls = name;
        // The conditional picks the member to assign to: while fileList is null it takes the
        // window, and after that folderTree does.
        if (cls == WC_TREEVIEWW) (c.fileList ? c.folderTree : c.fileList) = w;
        if (cls == WC_COMBOBOXW) c.box = w;
    }
    return c;
}

// Takes a snapshot through messages and changes nothing. It has to run while the picker is open,
// so the steps call it before the key that closes the window.
PickerView Look(HWND picker) {
    const PickerControls c = ControlsOf(picker);
    PickerView v;
    v.folder = TreeText(c.folderTree, SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    for (int i = 0; i < SendMessageW(c.box, CB_GETCOUNT, 0, 0); ++i) {
        // CB_GETLBTEXT takes no buffer length, so an entry and its terminating zero must fit these
        // 64 characters. The longest entry the tests expect, "Programme", has 9.
        WCHAR text[64];
        SendMessageW(c.box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        v.boxEntries.push_back(Utf8(text));
    }
    WCHAR filter[16];
    // The text is cut at 15 characters, as the sixteenth place holds the terminating zero.
    GetWindowTextW(c.box, filter, 16);
    v.filter = Utf8(filter);
    // Starts at the first top-level item and follows its siblings; an empty list gives 0 at once
    // and leaves files empty.
    for (auto item = SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
         item = SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_NEXT, item))
        v.files.push_back(TreeText(c.fileList, item));
    v.selectedFile = TreeText(c.fileList, SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return v;
}

// Picks a filter with the keyboard, as a user does: the box's first entry, then `down` more.
void UserPickFilter(HWND picker, int down) {
    const HWND box = ControlsOf(picker).box;
    // The keys below are meant for the box, while the picker opens with the focus on the file
    // list.
    SetFocus(box);
    // Home makes the result independent of the entry chosen before. With "All, exe, txt", a `down`
    // of 0 is All and 2 is txt, so an added entry that sorts earlier shifts the numbers the
    // callers pass.
    UserPressKey(box, VK_HOME);
    for (int i = 0; i < down; ++i)
        UserPressKey(box, VK_DOWN);
}

// Looks only at the direct children of the item, with an exact, case-sensitive match, and gives
// the first one found. The answer 0 means that there is none, which one test uses to show that a
// folder is not listed.
LRESULT Child(HWND tree, LRESULT item, const std::string& text) {
    for (auto child = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, item); child;
         child = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, child))
        if (TreeText(tree, child) == text) return child;
    return 0;
}

// Makes the item the selected one. Item 0 clears the selection instead.
void SelectItem(HWND tree, LRESULT item) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item);
}

} // namespace

// Joins a small device tree under root.path with the settings files under home. A device path such
// as \Windows\calc.exe stands for Windows/calc.exe below root.path. Tests that run several cases
// reuse the same tree, so they destroy the window and call ResetSetup between cases.
struct PickerTest : SetupTest {
    // The device: \top.exe, \Windows with a few files and a folder, \Tools whose only folder is
    // hidden, and a hidden folder in the root.
    void SetUp() override {
        SetupTest::SetUp();
        const fs::path r = root.path;
        // create_directories also makes the parents, so "Windows/Sub" gives Windows too. A leading
        // dot is what makes a folder hidden here.
        for (const char* dir : {"Windows/Sub", "Tools/.hidden", ".secret", "Empty"})
            fs::create_directories(r / dir);
        // The names separate the filters from each other. ".hidden.exe" shows that hidden files
        // are listed although hidden folders are not, "long.abcdefgh" has an extension one
        // character longer than an entry can hold, and "noext" is the counterpart of "runme",
        // which is made executable below. The tests that compare whole lists must follow any
        // change here.
        for (const char* file :
             {"top.exe", "top.txt", "Windows/calc.exe", "Windows/notes.txt", "Windows/readme.txt",
              "Windows/noext", "Windows/.hidden.exe", "Windows/long.abcdefgh", "Windows/runme",
              "Windows/Sub/deep.exe", "Tools/tool.exe"})
            testutil::WriteFile((r / file).string(), "x");
        // A program as this host has them: no extension, executable.
        fs::permissions(r / "Windows/runme", fs::perms::owner_all);
    }

    // Opens the editor on a task with the path, presses ">>", runs the steps in the picker, and
    // gives back the editor's path field once the picker has ended.
    std::string Pick(const std::string& path, std::vector<std::function<void(HWND)>> steps) {
        // The task is written before Start so that there is one for IDM_EDIT to open.
        WriteSettings(SettingsText({Task(EveryDay, "8", "0", "0", "0", path.c_str())}));
        Start();
        // The queued steps hold these two by reference, so they must have run before this function
        // returns. If the last step never runs, the result is an empty string.
        std::string field;
        HWND editor = nullptr;
        // The editor's handle is kept because the click brings the picker to the front, and the
        // last step needs the editor again.
        std::vector<std::function<void()>> script{[&] {
            editor = GetForegroundWindow();
            SendDlgItemMessageW(editor, IDC_PICK, BM_CLICK, 0, 0);
        }};
        // Each step asks for the foreground window when it runs, not when it is queued, as the
        // picker does not exist yet at this point. A step that follows the closing of the picker
        // is therefore handed another window.
        for (auto& step : steps)
            script.push_back([step] { step(GetForegroundWindow()); });
        // Runs after all the picker's steps, so one of them must have ended the picker. The field
        // is read before F2 leaves the editor.
        script.push_back([&] {
            field = Utf8(Text(editor, IDC_PATH));
            UserPressKey(editor, VK_F2);
        });
        // Handed over before the menu command, since the first step expects the editor that the
        // command opens.
        Script(std::move(script));
        ChooseFromMenu(IDM_EDIT);
        PumpMessages();
        return field;
    }
};

// Checks the state in which the picker opens: each case takes one snapshot with nothing touched
// and then cancels. The path decides the folder, the filter and the selected file, while
// Extensions.txt adds entries to the box.
TEST_F(PickerTest, ItOpensAtThePathsFolderWithItsExtension) {
    struct Case {
        const char* name;
        std::string path;
        std::string extensions; // Extensions.txt; none when empty
        PickerView expected;
    };
    // The entries when there is no Extensions.txt and the path has no extension of its own to add.
    const std::vector<std::string> basic = {"All", "exe"};
    // Expected entries are sorted without regard to case, so "abcdefg" comes before "All". The ten
    // characters of "abcdefghij" split after the seventh into "abcdefg" and "hij". The path's
    // extension is added even if the file lists it, which gives "txt" twice, but the line "EXE"
    // adds no second "exe" and an empty line adds nothing. The extension "abcdefgh" is cut to the
    // entry "abcdefg", which no file matches, so that list is empty.
    const Case cases[] = {
        {"an empty path opens at the root with exe, on its first file",
         "",
         "",
         {"\\", basic, "exe", {"top.exe"}, "top.exe"}},
        {"a path two folders deep",
         "\\Windows\\Sub\\deep.exe",
         "",
         {"Sub", basic, "exe", {"deep.exe"}, "deep.exe"}},
        {"a .txt path that Extensions.txt lacks",
         "\\Windows\\readme.txt",
         "lnk\ncab\n",
         {"Windows",
          {"All", "cab", "exe", "lnk", "txt"},
          "txt",
          {"notes.txt", "readme.txt"},
          "readme.txt"}},
        {"an extension that Extensions.txt lists too shows twice",
         "\\Windows\\notes.txt",
         "txt\nEXE\n\n",
         {"Windows",
          {"All", "exe", "txt", "txt"},
          "txt",
          {"notes.txt", "readme.txt"},
          "notes.txt"}},
        {"a line longer than 7 characters gives its rest as the next entry; CR LF ends a line",
         "\\Windows\\notes.txt",
         "abcdefghij\r\ncab\r\n",
         {"Windows",
          {"abcdefg", "All", "cab", "exe", "hij", "txt"},
          "txt",
          {"notes.txt", "readme.txt"},
          "notes.txt"}},
        {"an 8-character extension matches no filter",
         "\\Windows\\long.abcdefgh",
         "",
         {"Windows", {"abcdefg", "All", "exe"}, "abcdefg", {}, ""}},
        {"a folder that is not there: the root is shown and listed, on its first file",
         "\\Nowhere\\x.exe",
         "",
         {"\\", basic, "exe", {"top.exe"}, "top.exe"}},
        {"a folder named in another case is not there either",
         "\\windows\\calc.exe",
         "",
         {"\\", basic, "exe", {"top.exe"}, "top.exe"}},
        {"a folder part of 120 characters",
         "\\" + std::string(120, 'a') + "\\x.exe",
         "",
         {"\\", basic, "exe", {"top.exe"}, "top.exe"}},
        {"a path without a backslash", "top.exe", "", {"\\", basic, "exe", {"top.exe"}, "top.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before may have written. The result is ignored because the file is
        // often not there.
        std::remove((home / "Extensions.txt").c_str());
        if (!c.extensions.empty()) testutil::WriteFile(home / "Extensions.txt", c.extensions);
        PickerView seen;
        // The field that Pick returns is not needed here, only the snapshot, which is taken before
        // F2 closes the picker.
        Pick(c.path, {[&](HWND picker) {
                 seen = Look(picker);
                 UserPressKey(picker, VK_F2);
             }});
        EXPECT_EQ(seen.folder, c.expected.folder);
        EXPECT_EQ(seen.boxEntries, c.expected.boxEntries);
        EXPECT_EQ(seen.filter, c.expected.filter);
        EXPECT_EQ(seen.files, c.expected.files);
        EXPECT_EQ(seen.selectedFile, c.expected.selectedFile);
        // The next call of Pick starts Setup again, so the old window goes first and its handle is
        // cleared with it.
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(PickerTest, SelectGivesTheFullPathOfTheFileSeenSelected) {
    struct Case {
        const char* name;
        std::string path;
        // Null means that the picker is left as it opened and Done acts on the file selected at
        // the start.
        std::function<void(HWND)> action;
        std::string field;
    };
    const Case cases[] = {
        {"the file that came is selected", "\\Windows\\calc.exe", nullptr, "\\Windows\\calc.exe"},
        {"the list starts on its first file", "", nullptr, "\\top.exe"},
        {"an empty list selects nothing and keeps the field", "\\Windows\\long.abcdefgh", nullptr,
         "\\Windows\\long.abcdefgh"},
        {"a file in the root", "",
         [](HWND p) {
             SelectItem(ControlsOf(p).fileList,
                        SendMessageW(ControlsOf(p).fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         },
         "\\top.exe"},
        {"a missing folder: the file the user picks in the root", "\\Nowhere\\x.exe",
         [](HWND p) {
             SelectItem(ControlsOf(p).fileList,
                        SendMessageW(ControlsOf(p).fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         },
         "\\top.exe"},
        {"another folder, then a file in it", "",
         [](HWND p) {
             const PickerControls c = ControlsOf(p);
             const LRESULT root = SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
             // The folder comes first because the file list follows it: the next line takes the
             // first file of the list as it stands after this selection. The filter is still exe,
             // which leaves tool.exe.
             SelectItem(c.folderTree, Child(c.folderTree, root, "Tools"));
             SelectItem(c.fileList, SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0));
         },
         "\\Tools\\tool.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string field = Pick(c.path, {[&](HWND picker) {
                                           if (c.action) c.action(picker);
                                           UserTapDone(picker); // Done selects, as Select does
                                       }});
        EXPECT_EQ(field, c.field);
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

// Reaches a choice without the Select command. The field tells whether the picker took the file,
// and a case with a second step also checks that the picker is still open after the first.
TEST_F(PickerTest, EnterAndADoubleClickOnAFileChooseItAsSelectDoes) {
    struct Case {
        const char* name;
        std::string path; // the editor's path when the picker opens
        std::vector<std::function<void(HWND)>> steps;
        std::string field;
    };
    // If the picker had closed, the window in front would be another one without tree views, and
    // fileList would be null.
    const auto stillOpenThenCancel = [](HWND picker) {
        EXPECT_TRUE(ControlsOf(picker).fileList) << "the picker is still open";
        UserPressKey(picker, VK_F2);
    };
    const Case cases[] = {
        {"Down, then Enter in the file list",
         "\\Windows\\calc.exe",
         {[](HWND p) {
             // The key presses after this rely on the focus the picker sets when it opens.
             EXPECT_EQ(GetFocus(), ControlsOf(p).fileList) << "the file list has the keys";
             // With the exe filter the list is .hidden.exe, calc.exe, runme. The path selects
             // calc.exe, so one Down gives runme.
             UserPressKey(p, VK_DOWN);
             UserPressKey(p, VK_RETURN);
         }},
         "\\Windows\\runme"},
        {"Enter with the folder tree focused is Select too",
         "\\Windows\\calc.exe",
         {[](HWND p) {
             // Down is pressed before the focus moves, as it has to move the selection in the file
             // list and not in the folder tree.
             UserPressKey(p, VK_DOWN);
             SetFocus(ControlsOf(p).folderTree);
             UserPressKey(p, VK_RETURN);
         }},
         "\\Windows\\runme"},
        // The root lists one program, top.exe, in the first row.
        {"a double click on a file",
         "",
         {[](HWND p) { UserDoubleTap(ControlsOf(p).fileList, 20, 5); }},
         "\\top.exe"},
        {"a double click beside the files chooses nothing",
         "",
         {[](HWND p) {
              const HWND files = ControlsOf(p).fileList;
              // A file is selected first, so the empty field at the end shows that the double
              // click did not choose the selected file either.
              SelectItem(files, SendMessageW(files, TVM_GETNEXTITEM, TVGN_ROOT, 0));
              RECT rc{};
              GetClientRect(files, &rc);
              // Ten pixels above the lower edge lies well below the only row of this list.
              UserDoubleTap(files, 20, rc.bottom - 10);
          },
          stillOpenThenCancel},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pick(c.path, c.steps), c.field);
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
}

TEST_F(PickerTest, AFileWhosePathATaskCannotHoldIsRefusedNotCut) {
    // "\\" + 200 + "\\" + 58 is 260 characters, one more than a task holds; 57 fits.
    const std::string folder(200, 'd');
    // The length is spread over a folder and a file because common Linux file systems do not take
    // a single name of more than 255 bytes.
    fs::create_directories(root.path / folder);
    testutil::WriteFile((root.path / folder / std::string(58, 'f')).string(), "x");
    bool pickerStayed = false;
    const auto pickOnlyFile = [&](HWND picker) {
        const PickerControls c = ControlsOf(picker);
        const LRESULT rootItem = SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        SelectItem(c.folderTree, Child(c.folderTree, rootItem, folder.c_str()));
        // The file has no extension and is not made executable, so the exe filter would not show
        // it. The list is read in the next step, after the box's keys, as in the other tests that
        // change the filter.
        UserPickFilter(picker, 0); // All
    };
    std::string field = Pick(
        "", {pickOnlyFile,
             [&](HWND picker) {
                 const PickerControls c = ControlsOf(picker);
                 SelectItem(c.fileList, SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                 UserTapDone(picker);
             },
             [&](HWND picker) {
                 // Both parts are needed: the same window is in front again, and its list still
                 // holds the one file.
                 pickerStayed = GetForegroundWindow() == picker && Look(picker).files.size() == 1;
                 UserPressKey(picker, VK_F2);
             }});
    EXPECT_EQ(field, "");
    EXPECT_TRUE(pickerStayed) << "the user may pick another file";
    // Compares the whole list, so a second message box would fail the test as well as a missing
    // one.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{strPathTooLong});
}

// Extensions.txt is kept beside settings.ini: what is not the user's own regular file of a sane
// size that nobody else may write (a FIFO would stop Setup for good, /dev/zero never ends,
// /dev/urandom grows without end, another user's file would choose what the picker lists) lists
// nothing more.
TEST_F(PickerTest, AnExtensionsFileThatCannotBeReadGivesTheBuiltInEntries) {
    const std::string file = home / "Extensions.txt";
    std::string large;
    // Each turn adds 4 bytes. At 65536 bytes the condition still holds, so the text ends at 65540,
    // just over the limit.
    while (large.size() <= 64 * 1024)
        large += "cab\n";
    struct Case {
        std::string name;
        // Run just before the picker opens, since all cases use the same file name.
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a link to /dev/urandom", [&] { fs::create_symlink("/dev/urandom", file); }},
        {"a file over 64 KiB", [&] { testutil::WriteFile(file, large); }},
    };
    // Cases that need root are left out for other users. `make` is copied into the lambda because
    // `u` lasts for one turn only, while `file` outlives the whole list. The content "cab" would
    // appear as an entry if the file were read.
    for (const UntrustedFile& u : UntrustedFiles())
        if (!u.needsRoot || geteuid() == 0)
            cases.push_back({u.name, [&file, make = u.make] { make(file, "cab\n"); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before must go first, as a symbolic link cannot be created over an
        // existing name.
        RemoveUntrustedFile(file);
        c.make();
        PickerView seen;
        Pick("\\Windows\\readme.txt", {[&](HWND picker) {
                 seen = Look(picker);
                 UserPressKey(picker, VK_F2);
             }});
        // The "txt" comes from the path's own extension, not from the file, so the two built-in
        // entries and this one are all that may show.
        EXPECT_EQ(seen.boxEntries, (std::vector<std::string>{"All", "exe", "txt"}));
        EXPECT_EQ(seen.files, (std::vector<std::string>{"notes.txt", "readme.txt"}));
        DestroyWindow(window);
        window = nullptr;
        ResetSetup();
    }
    // The loop removes only what an earlier case left, so the last case's file is removed here.
    RemoveUntrustedFile(file);
}

TEST_F(PickerTest, CancelLeavesTheField) {
    const std::string field = Pick("\\Windows\\calc.exe", {[](HWND picker) {
                                       const PickerControls c = ControlsOf(picker);
                                       // Clears the selection, so the test also shows that a
                                       // change made in the picker does not reach the field on
                                       // cancel.
                                       SelectItem(c.fileList, 0);
                                       UserPressKey(picker, VK_F2);
                                   }});
    EXPECT_EQ(field, "\\Windows\\calc.exe");
}

TEST_F(PickerTest, FiltersListTheSelectedFolder) {
    // The blank after "txt" is kept as part of the entry. No file has that extension, so the
    // filter lists nothing.
    testutil::WriteFile(home / "Extensions.txt", "txt \n");
    std::vector<std::string> all, trailingBlank, afterExpand;
    // These start as the opposite of what is expected, so a step that never ran makes the test
    // fail.
    bool hiddenOnlyHasButton = false, hiddenOnlyHasChildren = true;
    bool secretShown = true;
    Pick("\\Windows\\calc.exe",
         {[&](HWND picker) {
              UserPickFilter(picker, 0); // All
          },
          [&](HWND picker) {
              all = Look(picker).files;
              UserPickFilter(picker, 2); // All, exe, "txt "
          },
          [&](HWND picker) {
              trailingBlank = Look(picker).files;
              const PickerControls c = ControlsOf(picker);
              const LRESULT root = SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
              secretShown = Child(c.folderTree, root, ".secret") != 0;
              const LRESULT tools = Child(c.folderTree, root, "Tools");
              // Asked before the folder is expanded: at this point Tools has a child item although
              // its only folder is hidden. After TVM_EXPAND the same question must give none, so
              // the order of the two readings matters.
              hiddenOnlyHasButton =
                  SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_CHILD, tools) != 0;
              SendMessageW(c.folderTree, TVM_EXPAND, TVE_EXPAND, tools);
              hiddenOnlyHasChildren =
                  SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_CHILD, tools) != 0;
              // Tools was expanded but not selected, so the list must still come from Windows.
              UserPickFilter(picker, 1); // exe: still the selected folder's files
          },
          [&](HWND picker) {
              afterExpand = Look(picker).files;
              UserPressKey(picker, VK_F2);
          }});
    EXPECT_EQ(all, (std::vector<std::string>{".hidden.exe", "calc.exe", "long.abcdefgh", "noext",
                                             "notes.txt", "readme.txt", "runme"}));
    EXPECT_TRUE(trailingBlank.empty());
    EXPECT_FALSE(secretShown) << "hidden folders are not listed";
    EXPECT_TRUE(hiddenOnlyHasButton) << "a hidden subfolder still gives the expand button";
    EXPECT_FALSE(hiddenOnlyHasChildren);
    EXPECT_EQ(afterExpand, (std::vector<std::string>{".hidden.exe", "calc.exe", "runme"}))
        << "exe lists programs: a name ending in .exe, or a file this user may execute";
}

// The two fixed entries show interface texts; what an entry lists follows the entry, not its
// text, also where a translation's word is an extension of the folder too.
TEST_F(PickerTest, TheFixedEntriesListWhatTheyStandForWhateverTheyShow) {
    // The entry for every file now reads "txt" and the one for programs "Programme". Sorted, the
    // box holds Programme, txt, txt: 0 is programs, 1 is every file and 2 is the path's own
    // extension. The two entries with the same text can only be told apart by what they list.
    WriteLanguage("strExtAll = txt\r\nstrExtExe = Programme\r\n");
    std::vector<PickerView> seen;
    // Each step first records what the choice of the step before gave and then makes the next one,
    // so seen[1] belongs to the first UserPickFilter.
    Pick("\\Windows\\notes.txt", {[&](HWND picker) {
                                      seen.push_back(Look(picker));
                                      UserPickFilter(picker, 1); // the word for every file
                                  },
                                  [&](HWND picker) {
                                      seen.push_back(Look(picker));
                                      UserPickFilter(picker, 0); // programs
                                  },
                                  [&](HWND picker) {
                                      seen.push_back(Look(picker));
                                      UserPickFilter(picker, 2); // the path's own txt
                                  },
                                  [&](HWND picker) {
                                      seen.push_back(Look(picker));
                                      UserPressKey(picker, VK_F2);
                                  }});
    // An assertion that ends the test here, as the lines below index all four snapshots.
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<std::string> text = {"notes.txt", "readme.txt"};
    EXPECT_EQ(seen[0].boxEntries, (std::vector<std::string>{"Programme", "txt", "txt"}));
    EXPECT_EQ(seen[0].files, text) << "the path's extension is chosen at start";
    EXPECT_EQ(seen[1].files,
              (std::vector<std::string>{".hidden.exe", "calc.exe", "long.abcdefgh", "noext",
                                        "notes.txt", "readme.txt", "runme"}));
    EXPECT_EQ(seen[2].files, (std::vector<std::string>{".hidden.exe", "calc.exe", "runme"}));
    EXPECT_EQ(seen[3].files, text);
}

// A script picked through the picker is what the runner starts at the task's minute.
TEST_F(PickerTest, APickedScriptRunsAtItsMinute) {
    if (!testutil::EnsureAtd()) GTEST_SKIP() << "atd is not running and cannot be started";
    const char* bin = std::getenv("TIDEWAKE_BIN");
    ASSERT_TRUE(bin) << "TIDEWAKE_BIN names the folder of the built programs";
#if defined(__SANITIZE_ADDRESS__)
    // faketime preloads its library ahead of the sanitizer's runtime, which is harmless here.
    testutil::ScopedEnv asan("ASAN_OPTIONS", "verify_asan_link_order=0");
#endif
    const fs::path script = root.path / "Tools/record.sh";
    // The script writes its arguments to ran.tmp and renames that to ran.txt only when it is
    // complete. The wait below looks just for the name, so it cannot find a half-written file.
    // Both lie beside the script, through dirname.
    testutil::WriteFile(script.string(),
                        "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.tmp\"\n"
                        "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran.txt\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // Must be there before the picker opens. It adds "sh" as the third entry, which is number 2
    // below.
    testutil::WriteFile(home / "Extensions.txt", "sh\n");
    Start();
    std::string picked;
    Script({[&] { SendDlgItemMessageW(GetForegroundWindow(), IDC_PICK, BM_CLICK, 0, 0); },
            [&] {
                const HWND picker = GetForegroundWindow();
                const PickerControls c = ControlsOf(picker);
                const LRESULT rootItem = SendMessageW(c.folderTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
                SelectItem(c.folderTree, Child(c.folderTree, rootItem, "Tools"));
                UserPickFilter(picker, 2); // All, exe, sh
            },
            [&] {
                const HWND picker = GetForegroundWindow();
                const PickerControls c = ControlsOf(picker);
                SelectItem(c.fileList, SendMessageW(c.fileList, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                // F1 chooses the selected file, and the next step finds the editor in front with
                // the path filled in.
                UserPressKey(picker, VK_F1);
            },
            [&] {
                const HWND editor = GetForegroundWindow();
                picked = Utf8(Text(editor, IDC_PATH));
                UserReplaceText(GetDlgItem(editor, IDC_ARG), u"picked");
                // Hour, minute and weekday must agree with the time given to faketime below, or
                // the task is not due.
                UserReplaceText(GetDlgItem(editor, IDC_HOUR), u"7");
                UserReplaceText(GetDlgItem(editor, IDC_MINUTE), u"5");
                SendDlgItemMessageW(editor, IDC_WEDNESDAY, BM_CLICK, 0, 0);
            },
            [&] { UserPressKey(GetForegroundWindow(), VK_F1); }});
    ChooseFromMenu(IDM_NEW);
    PumpMessages();
    EXPECT_EQ(picked, "\\Tools\\record.sh");

    // 3 January 2035 is a Wednesday: at 07:05 the timed start opens the task.
    fs::create_symlink(fs::path(bin) / "Tidewake.exe", home.path / "Tidewake.exe");
    // faketime sets the clock that the started program sees; the host's own clock is not changed.
    RunHostProgram({"faketime", "2035-01-03 07:05:00", home / "Tidewake.exe", "tidecall"});
    const fs::path ran = root.path / "Tools/ran.txt";
    // The script runs apart from this test, so its file is awaited for up to 100 times 100 ms,
    // about 10 seconds. If it does not come, the comparison at the end fails.
    for (int i = 0; i < 100 && !fs::exists(ran); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Sent after the wait, so that the runner is not told to stop while the script is still
    // awaited.
    RunHostProgram({home / "Tidewake.exe", "stop"});
    // "picked" is the argument typed into the editor, and echo adds the line end.
    EXPECT_EQ(testutil::ReadFile(ran.string()), "picked\n");
}
