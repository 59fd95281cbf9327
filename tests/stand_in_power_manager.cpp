// A stand-in for KDE's power manager on a private session bus: it owns
// org.kde.Solid.PowerManagement and answers scheduleWakeup and clearWakeup at
// /org/kde/Solid/PowerManagement as the real one does, and writes each call it took to a file.
//   stand_in_power_manager MODE LOG
// MODE: "unsigned" takes the wake-up time as uint64 (t), "signed" as int64 (x); "silent" owns the
// name and never answers; "slow-clear" is "unsigned" but leaves the first clearWakeup unanswered.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace {

class PowerManagement : public QDBusVirtualObject {
  public:
    PowerManagement(QString mode, QString log) : mode(std::move(mode)), log(std::move(log)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        if (mode == "silent") return true;
        const QString timeType = mode == "signed" ? "x" : "t";
        if (mode == "slow-clear" && call.member() == "clearWakeup" && !clearAnsweredBefore) {
            clearAnsweredBefore = true;
            return true;
        }
        const QList<QVariant> args = call.arguments();
        if (call.interface() == "org.kde.Solid.PowerManagement" &&
            call.member() == "scheduleWakeup" && call.signature() == "so" + timeType) {
            const qint64 when = args[2].toLongLong();
            if (when < QDateTime::currentSecsSinceEpoch()) {
                bus.send(call.createErrorReply(QDBusError::InvalidArgs, "a time in the past"));
                return true;
            }
            Note(QString("scheduleWakeup %1 %2 %3")
                     .arg(args[0].toString(), args[1].value<QDBusObjectPath>().path())
                     .arg(when));
            bus.send(call.createReply(QVariant::fromValue(nextCookie++)));
            return true;
        }
        if (call.interface() == "org.kde.Solid.PowerManagement" && call.member() == "clearWakeup" &&
            call.signature() == "i") {
            Note(QString("clearWakeup %1").arg(args[0].toInt()));
            bus.send(call.createReply());
            return true;
        }
        bus.send(call.createErrorReply(
            QDBusError::UnknownMethod,
            QString("No such method '%1' (signature '%2')").arg(call.member(), call.signature())));
        return true;
    }

  private:
    void Note(const QString& line) {
        QFile file(log);
        if (file.open(QIODevice::Append)) file.write((line + "\n").toUtf8());
    }

    QString mode, log;
    uint nextCookie = 7;
    bool clearAnsweredBefore = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    PowerManagement manager(argv[1], argv[2]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject("/org/kde/Solid/PowerManagement", &manager) ||
        !bus.registerService("org.kde.Solid.PowerManagement"))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
