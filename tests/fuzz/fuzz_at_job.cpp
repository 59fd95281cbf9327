// The at job reader. Every input is read three times:
// - as the text `at -c` prints, by ParseAtJobScript for a fixed install folder: it must not
//   crash, and a trigger header it returns belongs to that folder;
// - as the makings of a trigger, an install folder and a desktop session (libFuzzer's
//   FuzzedDataProvider takes them from the bytes): the script AtJobScript writes, behind a
//   preamble like at's, must read back as the same trigger, whatever bytes the texts hold. The
//   session's variables and the texts may also carry a whole forged header ("# Tidewake
//   notification", its lines and a line feed before it); the job's own header must still win.
// - as the known-jobs file of what the queue's jobs were found to be (.at-jobs): it must not crash;
// - as a history of the user's at queue (jobs of this install, of another install, of another
//   program, each with the time atq shows), the queue as it stands now, and a known-jobs file
//   written from part of that history, of this install folder or another, then damaged or not:
//   sorting the queue with that file must find every job of this install and no other, so that
//   after the runner's re-plan exactly one wake-up of this install stands and no other job was
//   removed. The known jobs it keeps, written and read again, are the same.
// - as the texts of several jobs that one `at -c` prints one after the other: SplitAtJobTexts
//   must give each job's text back whole, and where a job's own text holds at's head of a job,
//   pieces that still cover the output exactly.

#include "system/at_job.h"
#include "core/files.h"
#include "fuzz_util.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr std::string_view kHome = "/home/user/.local/share/tidewake";
constexpr const char* kDesktopVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};

// Host text ends at its first NUL, as an environment value or a C string does.
std::string CText(std::string text) {
    return text.substr(0, text.find('\0'));
}

// A device text ends at its first NUL character, as a trigger's LPWSTR does.
std::u16string WideCText(const std::string& bytes) {
    std::u16string text = Utf8ToWide(bytes);
    return text.substr(0, text.find(u'\0'));
}

// A trigger header of its own for another program, at a minute of its own.
std::string ForgedHeader(const std::string& home) {
    return "\n# Tidewake notification\n# home: " + home +
           "\n# type: 2\n# event: 0\n# application: \\forged.exe\n# arguments: forged\n"
           "# start: 2001-02-03 04:05:06\nexec /forged\n";
}

// Text that may hold a forged header somewhere in it.
std::string MaybeForged(FuzzedDataProvider& in, std::string text, const std::string& home) {
    if (in.ConsumeBool())
        text.insert(in.ConsumeIntegralInRange<std::size_t>(0, text.size()), ForgedHeader(home));
    return CText(text);
}

// How at saves a variable of the registering process in front of the job's script: a line
// break becomes a quote, a line break and a quote; other characters but letters, digits and a
// few signs get a backslash.
std::string AtVariable(std::string_view name, std::string_view value) {
    std::string line = std::string(name) + '=';
    for (const unsigned char c : value) {
        if (c == '\n') {
            line += "\"\n\"";
            continue;
        }
        if (!std::isalnum(c) && std::string_view("%/{[]=}@+#,.:-_").find(static_cast<char>(c)) ==
                                    std::string_view::npos)
            line += '\\';
        line += static_cast<char>(c);
    }
    return line + "; export " + std::string(name) + '\n';
}

std::string AtPreamble(const std::string& saved) {
    return "#!/bin/sh\n# atrun uid=1000 gid=1000\n# mail user 0\numask 22\n" +
           AtVariable("SAVED", saved) +
           "cd /home/user || {\n\t echo 'Execution directory inaccessible' >&2\n\t exit 1\n}\n";
}

void ReadAnyText(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<AtJobTrigger> trigger = ParseAtJobScript(text, kHome);
    if (trigger && !SameFolder(trigger->home, kHome))
        fuzz::Fail("a trigger of \"%s\" read for \"%s\"", fuzz::Printable(trigger->home).c_str(),
                   std::string(kHome).c_str());
}

void WrittenAndReadBack(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // A relative folder is taken from the working folder and trailing slashes go: the header
    // holds the folder the mapping uses.
    const std::string homeSetting = CText(in.ConsumeRandomLengthString(64));
    setenv("TIDEWAKE_HOME", homeSetting.empty() ? "/h" : homeSetting.c_str(), 1);
    ResetFolderMapping();
    const std::string home = InstallFolder();

    for (const char* name : kDesktopVariables) {
        if (in.ConsumeBool())
            setenv(name, MaybeForged(in, in.ConsumeRandomLengthString(64), home).c_str(), 1);
        else
            unsetenv(name);
    }
    std::u16string application =
        WideCText(MaybeForged(in, in.ConsumeRandomLengthString(128), home));
    std::u16string arguments = WideCText(MaybeForged(in, in.ConsumeRandomLengthString(128), home));
    const std::string saved = MaybeForged(in, in.ConsumeRandomLengthString(64), home);

    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = 52;
    trigger.dwType = in.ConsumeIntegral<DWORD>();
    trigger.dwEvent = in.ConsumeIntegral<DWORD>();
    trigger.lpszApplication = in.ConsumeBool() ? application.data() : nullptr;
    trigger.lpszArguments = in.ConsumeBool() ? arguments.data() : nullptr;
    SYSTEMTIME& s = trigger.stStartTime;
    for (WORD* field : {&s.wYear, &s.wMonth, &s.wDay, &s.wHour, &s.wMinute, &s.wSecond})
        *field = in.ConsumeIntegral<WORD>();
    if (!trigger.lpszApplication) application.clear();
    if (!trigger.lpszArguments) arguments.clear();

    const std::string text = AtPreamble(saved) + AtJobScript(trigger);
    const std::optional<AtJobTrigger> read = ParseAtJobScript(text, home);
    if (!read) fuzz::Fail("a job made here is not read back:\n%s", fuzz::Printable(text).c_str());
    const SYSTEMTIME& r = read->start;
    const bool same = read->home == home && read->type == trigger.dwType &&
                      read->event == trigger.dwEvent && read->application == application &&
                      read->arguments == arguments && r.wYear == s.wYear && r.wMonth == s.wMonth &&
                      r.wDay == s.wDay && r.wHour == s.wHour && r.wMinute == s.wMinute &&
                      r.wSecond == s.wSecond;
    if (!same)
        fuzz::Fail("read back differently:\n  home \"%s\" application \"%s\" arguments \"%s\" "
                   "start %s\nfrom:\n%s",
                   fuzz::Printable(read->home).c_str(), fuzz::Printable(read->application).c_str(),
                   fuzz::Printable(read->arguments).c_str(), fuzz::Show(r).c_str(),
                   fuzz::Printable(text).c_str());
}

enum class Owner { Install, OtherInstall, OtherProgram };

struct HistoryJob {
    long number;
    std::string shown;
    Owner owner;
    bool queued, running;
};

AtJobTrigger OwnTrigger(const std::string& shown) {
    AtJobTrigger trigger;
    trigger.home = std::string(kHome);
    trigger.type = 2;
    trigger.application = u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe";
    trigger.arguments = u"tidecall";
    trigger.start = {2035, 1, 0, 3, static_cast<WORD>(shown.size() % 24), 0, 0, 0};
    return trigger;
}

void KnownJobsAndQueueDecisions(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ParseKnownJobs(std::string_view(reinterpret_cast<const char*>(data), size),
                   InstallIdentity{std::string(kHome), 1, 2});

    // What the queue held over time: at numbers its jobs in turn, and a job keeps its time.
    static constexpr const char* Times[] = {"Wed Jan  3 11:15:00 2035", "Wed Jan  3 11:16:00 2035",
                                            "Thu Jan  4 09:00:00 2035", ""};
    std::vector<HistoryJob> history;
    long number = in.ConsumeIntegralInRange<long>(1, 0x7FFFFF00);
    const int count = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < count; ++i) {
        HistoryJob job;
        job.number = number;
        number += in.ConsumeIntegralInRange<long>(1, 3);
        job.shown = Times[in.ConsumeIntegralInRange<int>(0, 3)];
        job.owner = static_cast<Owner>(in.ConsumeIntegralInRange<int>(0, 2));
        job.queued = in.ConsumeBool();
        job.running = job.queued && in.ConsumeIntegralInRange<int>(0, 7) == 0;
        history.push_back(job);
    }

    // A known-jobs file written once from what part of that history was found to be, for this
    // folder or another one, then maybe damaged.
    const InstallIdentity here{std::string(kHome), 64769, 1234};
    InstallIdentity writer = here;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 1: writer.home += "-copy"; break;
    case 2: writer.inode += 1; break;
    default: break;
    }
    KnownJobs written;
    for (const HistoryJob& job : history) {
        if (!in.ConsumeBool()) continue;
        KnownJob& known = written[job.number];
        known.shown = job.shown;
        if (job.owner == Owner::Install) known.own = OwnTrigger(job.shown);
    }
    std::string file = KnownJobsText(written, writer);
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 1:
        if (!file.empty())
            file[in.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1)] ^=
                in.ConsumeIntegralInRange<char>(1, 127);
        break;
    case 2: file.resize(in.ConsumeIntegralInRange<std::size_t>(0, file.size())); break;
    case 3: file = in.ConsumeRandomLengthString(512); break;
    case 4: file.clear(); break;
    default: break;
    }
    const std::optional<KnownJobs> remembered = ParseKnownJobs(file, here);

    std::vector<QueuedJob> queue;
    for (const HistoryJob& job : history)
        if (job.queued) queue.push_back({job.number, job.shown, job.running ? "=" : "a", "user"});
    const auto truth = [&](long number) -> const HistoryJob& {
        for (const HistoryJob& job : history)
            if (job.number == number) return job;
        fuzz::Fail("job %ld was never in the queue", number);
        std::abort();
    };
    // Reading a job back may fail (at gave up); such a job is read again next time.
    const bool someUnreadable = in.ConsumeBool();
    const QueueSorting sorting =
        SortQueue(queue, remembered ? &*remembered : nullptr, [&](const std::vector<long>& jobs) {
            std::map<long, JobReadBack> backs;
            for (const long job : jobs) {
                if (someUnreadable && job % 5 == 0) continue;
                JobReadBack& back = backs[job];
                const HistoryJob& j = truth(job);
                back.reading = j.owner == Owner::Install ? JobReading::Own : JobReading::Other;
                if (j.owner == Owner::Install) back.trigger = OwnTrigger(j.shown);
            }
            return backs;
        });

    // The re-plan clears every job found this install's, then registers one.
    std::size_t ownLeft = 1;
    for (const HistoryJob& job : history) {
        if (!job.queued) continue;
        const bool cleared =
            std::find(sorting.own.begin(), sorting.own.end(), job.number) != sorting.own.end();
        if (cleared && job.owner != Owner::Install)
            fuzz::Fail("job %ld of another %s was removed", job.number,
                       job.owner == Owner::OtherProgram ? "program" : "install folder");
        if (!cleared && job.owner == Owner::Install && !job.running &&
            !(someUnreadable && job.number % 5 == 0))
            ++ownLeft;
    }
    if (ownLeft != 1) fuzz::Fail("%zu wake-ups of this install stand after a re-plan", ownLeft);

    // What the listing keeps reads back as the same jobs.
    if (ParseKnownJobs(KnownJobsText(sorting.known, here), here) != sorting.known)
        fuzz::Fail("the known jobs kept do not read back");
}

void SeveralJobsInOneReading(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> texts;
    // Lines before the first job (at itself writes none).
    std::string out = in.ConsumeBool() ? "" : in.ConsumeRandomLengthString(16) + "\n";
    const std::size_t first = out.size();
    bool headInside = false;
    for (int i = in.ConsumeIntegralInRange<int>(0, 6); i > 0; --i) {
        const std::string body = in.ConsumeRandomLengthString(256);
        std::string text = AtPreamble(in.ConsumeRandomLengthString(32)) + body + "\n";
        headInside = headInside || SplitAtJobTexts(text).size() != 1;
        texts.push_back(text);
        out += text;
    }
    // Text before the first job (none from at itself) may hold a head too.
    const bool junkBefore = !SplitAtJobTexts(out.substr(0, first)).empty();
    const std::vector<std::string_view> pieces = SplitAtJobTexts(out);
    const char* next = pieces.empty() ? nullptr : pieces.front().data();
    for (const std::string_view piece : pieces) {
        if (piece.data() != next) fuzz::Fail("a piece does not follow the one before it");
        next = piece.data() + piece.size();
    }
    if (next && next != out.data() + out.size()) fuzz::Fail("the last piece ends early");
    if (!junkBefore && !texts.empty() && pieces.front().data() != out.data() + first)
        fuzz::Fail("the first piece does not begin at the first job");
    if (junkBefore || headInside) return;
    if (pieces.size() != texts.size())
        fuzz::Fail("%zu jobs split into %zu texts", texts.size(), pieces.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (pieces[i] != texts[i])
            fuzz::Fail("job %zu split as:\n%s", i, fuzz::Printable(std::string(pieces[i])).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadAnyText(data, size);
    WrittenAndReadBack(data, size);
    KnownJobsAndQueueDecisions(data, size);
    SeveralJobsInOneReading(data, size);
    return 0;
}
