// Save files committed through the one helper: a write the disk cuts short
// is a failure and leaves the earlier file as it was.
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include "pxa/core/savefiles.h"
#include "support/filesystemfaults.h"

class TestSaveFiles : public QObject
{
    Q_OBJECT
private slots:
    void commitsAWholeFile();
    void aFullDiskKeepsTheEarlierFile();
};

void TestSaveFiles::commitsAWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray bytes(5000, 'x');
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    QVERIFY(Pxa::commitSaveFile(file));
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), bytes);
}

void TestSaveFiles::aFullDiskKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        // The buffered write itself succeeds; only its flush meets the limit.
        HalcyraTest::FileSizeLimit limit(8);
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'x'));
        QVERIFY(!Pxa::commitSaveFile(file));
    }
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

QTEST_GUILESS_MAIN(TestSaveFiles)
#include "tst_savefiles.moc"
