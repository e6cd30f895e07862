// One running copy per user: the lock is refused while its owner lives, taken over once it dies.
#include "platform/singleinstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using quorvane::LockFileInstance;

class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void secondClaimInTheSameProcessFails() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.lock"));
        auto first = std::make_unique<LockFileInstance>(path);
        QVERIFY(first->claim());
        QVERIFY(first->claim()); // asking again keeps the claim
        LockFileInstance second(path);
        QVERIFY(!second.claim());
        first.reset(); // the first copy ends normally
        LockFileInstance third(path);
        QVERIFY(third.claim());
    }

    // A copy in another process holds the lock; once that process is gone without unlocking
    // (crash, kill), the next copy takes the lock over at once.
    void lockOfADeadProcessIsTakenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.lock"));
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY(holder.canReadLine());
        QCOMPARE(holder.readLine().trimmed(), QByteArray("claimed"));

        LockFileInstance whileAlive(path);
        QVERIFY(!whileAlive.claim());

        holder.closeWriteChannel(); // lets it end
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFile::exists(path));
        LockFileInstance afterDeath(path);
        QVERIFY(afterDeath.claim());
    }

    void defaultPathIsPerUser() {
        const QString path = LockFileInstance::defaultPath();
        QVERIFY(path.endsWith(QLatin1String(".lock")));
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            QVERIFY2(path.startsWith(runtime), qPrintable(path));
    }
};

// `--hold PATH`: claims the lock, says so, and leaves without unlocking once stdin closes.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        LockFileInstance held(QString::fromLocal8Bit(argv[2]));
        std::puts(held.claim() ? "claimed" : "refused");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        _exit(0);
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
