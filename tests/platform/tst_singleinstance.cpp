// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user: refused only while a live process holds the lock; whatever else is
// found at the lock's place is reported and the program starts anyway.
#include "platform/singleinstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using quorvane::FlockInstance;

namespace {

// A second process holding the lock, as another running copy would.
class Holder {
public:
    explicit Holder(const QString& path) {
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
    }
    ~Holder() {
        process_.kill();
        process_.waitForFinished();
    }
    bool claimed() {
        if (!process_.waitForStarted())
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10'000))
                return false;
        return process_.readLine().trimmed() == "claimed";
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void secondClaimInTheSameProcessFails() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.lock"));
        auto first = std::make_unique<FlockInstance>(path);
        QVERIFY(first->claim());
        QVERIFY(first->claim()); // asking again keeps the claim
        FlockInstance second(path);
        QVERIFY(!second.claim());
        QVERIFY(second.problem().isEmpty());
        first.reset(); // the first copy ends normally
        FlockInstance third(path);
        QVERIFY(third.claim());
    }

    // Refused while the holder lives, however it ends: normally or by SIGKILL, the next copy
    // starts at once.
    void heldOnlyWhileTheHolderLives_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("holder ends") << false;
        QTest::newRow("holder killed") << true;
    }
    void heldOnlyWhileTheHolderLives() {
        QFETCH(bool, killed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.lock"));
        Holder holder(path);
        QVERIFY(holder.claimed());

        FlockInstance whileAlive(path);
        QVERIFY(!whileAlive.claim());
        QVERIFY(whileAlive.problem().isEmpty());

        if (killed)
            holder.process().kill();
        else
            holder.process().closeWriteChannel();
        QVERIFY(holder.process().waitForFinished());
        QVERIFY(QFile::exists(path));
        FlockInstance afterwards(path);
        QVERIFY(afterwards.claim());
        QVERIFY(afterwards.problem().isEmpty());
        FlockInstance another(path);
        QVERIFY(!another.claim());
    }

    // What a crash, a power cut or another program may leave at the lock's place. A file of any
    // content is simply locked; anything that cannot be locked is reported with its path and the
    // program starts.
    void leftoversNeverRefuse_data() {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("reported");
        QTest::newRow("empty file") << QStringLiteral("empty") << false;
        QTest::newRow("garbage") << QStringLiteral("garbage") << false;
        QTest::newRow("old lock of another host") << QStringLiteral("qlockfile") << false;
        QTest::newRow("directory") << QStringLiteral("directory") << true;
        QTest::newRow("dangling symlink") << QStringLiteral("dangling") << true;
        QTest::newRow("symlink to a file") << QStringLiteral("symlink") << true;
    }
    void leftoversNeverRefuse() {
        QFETCH(QString, leftover);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvane.lock"));
        QFile file(path);
        if (leftover == u"empty") {
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (leftover == u"garbage") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x7f\x00\xff garbage\n\n", 13);
        } else if (leftover == u"qlockfile") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("12345\nquorvane\nsomeotherhost\n");
        } else if (leftover == u"directory") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("quorvane.lock")));
        } else if (leftover == u"dangling") {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        } else {
            QFile target(dir.filePath(QStringLiteral("target")));
            QVERIFY(target.open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(target.fileName(), path));
        }
        file.close();

        FlockInstance instance(path);
        QVERIFY(instance.claim());
        QCOMPARE(!instance.problem().isEmpty(), reported);
        if (reported)
            QVERIFY2(instance.problem().startsWith(path + u':'), qPrintable(instance.problem()));
        else
            QVERIFY(!FlockInstance(path).claim()); // the lock really is held
    }

    // A folder others can write to, or someone else's, is never trusted with the lock.
    void folderNotOursIsReported_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("world-writable") << QStringLiteral("world");
        QTest::newRow("another user's") << QStringLiteral("foreign");
        QTest::newRow("symlink to our folder") << QStringLiteral("symlink");
    }
    void folderNotOursIsReported() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString sub = dir.filePath(QStringLiteral("locks"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locks")));
        QString lockFolder = sub;
        if (folder == u"world") {
            QVERIFY(::chmod(QFile::encodeName(sub).constData(), 01777) == 0);
        } else if (folder == u"foreign") {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(sub).constData(), 65534, 65534) == 0);
        } else {
            lockFolder = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(sub, lockFolder));
        }
        const QString path = lockFolder + QStringLiteral("/quorvane.lock");
        FlockInstance instance(path);
        QVERIFY(instance.claim());
        QVERIFY2(instance.problem().startsWith(path + u':'), qPrintable(instance.problem()));
        QVERIFY(!QFile::exists(sub + QStringLiteral("/quorvane.lock")));
    }

    // Without a runtime folder the lock goes into a folder of our own in the temporary folder,
    // made with mode 0700.
    void withoutRuntimeFolderAPrivateFolderIsMade() {
        QTemporaryDir tmp;
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString path = FlockInstance::defaultPath();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("TMPDIR", oldTmp);

        QCOMPARE(QFileInfo(path).absolutePath(),
                 QDir(tmp.path()).filePath(QStringLiteral("quorvane-%1").arg(::geteuid())));
        FlockInstance instance(path);
        QVERIFY(instance.claim());
        QVERIFY(instance.problem().isEmpty());
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0700u);
        QVERIFY(!FlockInstance(path).claim());
    }

    void runtimeFolderIsUsed() {
        QTemporaryDir runtime;
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = FlockInstance::defaultPath();
        qputenv("XDG_RUNTIME_DIR", old);
        QCOMPARE(path, QDir(runtime.path()).filePath(QStringLiteral("quorvane.lock")));
    }
};

// `--hold PATH`: claims the lock, says so, and ends once stdin closes (or when killed).
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        FlockInstance held(QString::fromLocal8Bit(argv[2]));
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
