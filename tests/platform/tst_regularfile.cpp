// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regularfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace quorvane;

// Each row of reads runs against the fixtures that initTestCase puts once into dir_, so the rows
// share one temporary directory.
class TestRegularFile final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    // Builds a 10-byte file, a folder, a FIFO with no writer, a link to "gone" (a name never
    // created, so the link dangles) and a link to the small file.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QFile small(path("small"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("0123456789");
        small.close();
        QVERIFY(QDir().mkdir(path("folder")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        QVERIFY(QFile::link(path("gone"), path("dangling")));
        QVERIFY(QFile::link(path("small"), path("link")));
    }

    void reads_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("regular") << path("small") << qint64(10) << QByteArray("0123456789") << QString();
        QTest::newRow("through a link")
            << path("link") << qint64(100) << QByteArray("0123456789") << QString();
        // The same 10-byte file fails with limit 9 but reads with limit 10 in the first row, so a
        // file exactly at the limit is allowed.
        QTest::newRow("over the limit")
            << path("small") << qint64(9) << QByteArray() << QStringLiteral("over the limit");
        QTest::newRow("missing") << path("none") << qint64(100) << QByteArray()
                                 << QStringLiteral("No such file or directory");
        QTest::newRow("dangling link")
            << path("dangling") << qint64(100) << QByteArray() << QStringLiteral("No such file or directory");
        QTest::newRow("directory") << path("folder") << qint64(100) << QByteArray()
                                   << QStringLiteral("is a directory");
        // Opening a FIFO for reading with no writer can block, so this row also relies on the
        // one-second check in reads.
        QTest::newRow("FIFO without a writer")
            << path("fifo") << qint64(100) << QByteArray() << QStringLiteral("not a regular file");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << qint64(100) << QByteArray()
                                        << QStringLiteral("not a regular file");
    }
    void reads() {
        QFETCH(QString, file);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QElapsedTimer took;
        took.start();
        const FileBytes got = readRegularFile(file, limit);
        // Catches a read that waits on the FIFO or keeps going on /dev/zero instead of returning
        // an error at once.
        QVERIFY(took.elapsed() < 1000);
        QCOMPARE(got.bytes, bytes);
        // An expected error only has to appear inside got.error, while an empty expectation
        // demands no error at all.
        QVERIFY2(error.isEmpty() ? got.error.isEmpty() : got.error.contains(error), qPrintable(got.error));
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
