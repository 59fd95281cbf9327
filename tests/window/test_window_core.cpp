// Windows as a program meets them: the message queue, destroying windows and their children,
// creation refused by the procedure, and the program's icon.

#include "window/recorder.h"
#include "window/resources.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <algorithm>

namespace windowtest {
namespace {

// Drives the window layer through Win32-style calls and compares the lines that window procedures
// leave in Log with exact expectations. The WindowTest cases make windows with MakeScreen or
// MakeChild, and what they post reaches a procedure only when PumpMessages or GetMessageW takes it
// from the queue. Log is shared by the windows, so it is cleared between phases and a stray line
// fails the comparison. The last test leaves the fixture aside: it installs PNG images as program
// resources and reads the icon back from QApplication.
TEST_F(WindowTest, PostedMessagesWaitForThePumpAndComeInOrder) {
    HWND screen = MakeScreen();
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 1, 10, 0));
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 2, 20, 0));
    EXPECT_TRUE(PostMessageW(screen, WM_USER + 3, 30, 0));
    EXPECT_EQ(Log, std::vector<std::string>{});

    // A sent message is handled at once, ahead of what is queued, and its answer comes back.
    EXPECT_EQ(SendMessageW(screen, WM_USER + 4, 21, 0), 42);
    EXPECT_EQ(Log, std::vector<std::string>{"WM_USER+4 21"});

    // A value no quit here would give: without a quit the pump returns false and must leave code
    // untouched.
    int code = -1;
    EXPECT_FALSE(PumpMessages(&code));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_USER+4 21", "WM_USER+1 10", "WM_USER+2 20",
                                             "WM_USER+3 30"}));
    Log.clear();
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(Log, std::vector<std::string>{}) << "delivered twice";
}

TEST_F(WindowTest, QuitComesOnceTheQueueIsEmpty) {
    HWND screen = MakeScreen();
    PostMessageW(screen, WM_USER + 1, 1, 0);
    PostMessageW(screen, WM_USER + 2, 2, 0);
    // The quit is requested before the third post, yet that message is still expected: a quit kept
    // in posting order would end the pump after two lines.
    PostQuitMessage(3);
    PostMessageW(screen, WM_USER + 3, 3, 0);

    int code = -1;
    EXPECT_TRUE(PumpMessages(&code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Log, (std::vector<std::string>{"WM_USER+1 1", "WM_USER+2 2", "WM_USER+3 3"}));

    // The quit is taken once.
    code = -1;
    EXPECT_FALSE(PumpMessages(&code));
    EXPECT_EQ(code, -1);

    // The loop of a program sees the same.
    PostMessageW(screen, WM_USER + 5, 5, 0);
    PostQuitMessage(9);
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 5);
    // GetMessageW returns zero for WM_QUIT, which ends a message loop, but still fills msg, so the
    // exit code 9 can be read from wParam.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(WindowTest, DiscardMessagesForgetsTheQueueAndTheQuit) {
    HWND screen = MakeScreen();
    PostMessageW(screen, WM_USER + 1, 1, 0);
    PostQuitMessage(4);
    // Both parts must go: a surviving post would add a line to Log, and a surviving quit would
    // make the pump return true.
    DiscardMessages();
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(Log, std::vector<std::string>{});
}

TEST_F(WindowTest, CloseThroughDefWindowProcDestroysTheWindow) {
    struct Case {
        const char* name;
        bool post;
    };
    const Case cases[] = {{"sent", false}, {"posted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.clear();
        HWND screen = MakeScreen(u"closing");
        if (c.post) {
            PostMessageW(screen, WM_CLOSE, 0, 0);
            // A posted WM_CLOSE only waits in the queue, so the window must live until the pump; a
            // sent one destroys it before SendMessageW returns.
            EXPECT_TRUE(IsWindow(screen));
            PumpMessages();
        } else {
            SendMessageW(screen, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(IsWindow(screen));
        EXPECT_EQ(Log, std::vector<std::string>{"WM_DESTROY closing"});
    }
}

TEST_F(WindowTest, DestroyingAWindowDestroysItsChildrenAfterIt) {
    HWND parent = MakeScreen(u"parent");
    HWND a = MakeChild(parent, u"child A", 1);
    HWND b = MakeChild(parent, u"child B", 2);
    HWND grandchild = MakeChild(b, u"grandchild", 3);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, OwnerDrawnListStyle, 0, 0, 100, 100,
                                parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(4)),
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(a && b && grandchild && list);
    EXPECT_EQ(GetParent(grandchild), b);
    EXPECT_EQ(GetDlgCtrlID(grandchild), 3);
    // Still queued when its window is destroyed; the pump at the end of the test must drop it.
    PostMessageW(grandchild, WM_USER + 1, 1, 0);
    Log.clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // Five windows go but four lines come, as the list view writes none to Log. The assertion also
    // guards the indexing of Log[0].
    ASSERT_EQ(Log.size(), 4u);
    EXPECT_EQ(Log[0], "WM_DESTROY parent");
    // Gives the position of a line, or Log.size(), here 4, when it is absent; "less than 4"
    // therefore means present. The order of the two siblings is left open.
    auto at = [](const std::string& line) {
        return std::find(Log.begin(), Log.end(), line) - Log.begin();
    };
    EXPECT_LT(at("WM_DESTROY child A"), 4);
    EXPECT_LT(at("WM_DESTROY child B"), at("WM_DESTROY grandchild"));
    // Needed beside the order check, which would also pass with the grandchild missing: child B at
    // 2, say, is less than 4.
    EXPECT_LT(at("WM_DESTROY grandchild"), 4);
    for (HWND hwnd : {parent, a, b, grandchild, list})
        EXPECT_FALSE(IsWindow(hwnd));

    // Gone windows answer nothing and get nothing, posted before or after.
    Log.clear();
    EXPECT_EQ(SendMessageW(b, WM_USER + 2, 2, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(a, WM_USER + 3, 3, 0));
    EXPECT_FALSE(DestroyWindow(parent));
    PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{});
}

TEST_F(WindowTest, CreationFailsWhenTheProcedureRefusesTheWindow) {
    EXPECT_EQ(MakeScreen(u"refused", &RefuseCreation), nullptr);
    HWND screen = MakeScreen();
    ASSERT_TRUE(screen);
    // The last argument is the creation parameter, handed to the procedure while the window is
    // being created; here it carries the address of RefuseCreation.
    EXPECT_EQ(CreateWindowExW(0, ParentClass, u"refused child", WS_CHILD, 0, 0, 10, 10, screen,
                              nullptr, GetModuleHandleW(nullptr), &RefuseCreation),
              nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_VISIBLE, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr),
              nullptr);
    // Destroying the screen finds no trace of the refused child.
    Log.clear();
    DestroyWindow(screen);
    // A refused child still attached to the screen would be destroyed with it and could add a
    // second line.
    EXPECT_EQ(Log, std::vector<std::string>{"WM_DESTROY screen"});
}

TEST(ProgramIcon, TheFirstIconGroupIsEveryWindowsIconInAllItsSizes) {
    // Two plain squares as PNG files, as the build embeds the program's images.
    const auto png = [](int size, QColor colour) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray large = png(32, Qt::red);
    const QByteArray small = png(16, Qt::blue);
    const ICONGROUP_IMAGE images[] = {
        {32, reinterpret_cast<const BYTE*>(large.constData()),
         static_cast<std::size_t>(large.size())},
        {16, reinterpret_cast<const BYTE*>(small.constData()),
         static_cast<std::size_t>(small.size())},
    };
    // The count must match the length of images, since the group holds only a pointer to them.
    const ICONGROUP group{2, images};
    const RESOURCE table[] = {{RESOURCE_TYPE_GROUP_ICON, 5, &group, sizeof group}};
    SetProgramResources(GetModuleHandleW(nullptr), table, std::size(table));

    const QIcon icon = QApplication::windowIcon();
    QList<QSize> sizes = icon.availableSizes();
    // Sorted by width because the group lists 32 before 16 and the order of availableSizes is not
    // what is tested.
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    // Blue at 16 shows that the small image itself was used; the large one scaled down would be
    // red.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(8, 8), QColor(Qt::red));
    // The table and the bytes it points to are locals, so it is withdrawn before they go out of
    // scope.
    SetProgramResources(GetModuleHandleW(nullptr), nullptr, 0);
}

} // namespace
} // namespace windowtest
