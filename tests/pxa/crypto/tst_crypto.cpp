/*
 * Tests the AES-128-CBC cipher, the protected blob format built on it and the settings that supply
 * its secrets. A blob is a 16-byte header followed by padded cipher text, with a CRC of the plain
 * text in the header. Decryption returns an empty array both for an empty text and for a refused
 * blob, so the tests tell the two apart by the logged warning, either through LogCatcher or
 * through QTest::ignoreMessage. initTestCase has to run first, because it points QSettings at a
 * temporary folder that the settings tests write to.
 */
#include <QtTest>

#include "pxa/core/crc16.h"
#include "pxa/core/exception.h"
#include "pxa/crypto/aes128cbc.h"
#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "support/testmain.h"

using Pxa::Aes128Cbc;

namespace {

// The one warning expected for every refused blob, whether the CRC, the padding or the size is at
// fault.
const QByteArray Corrupted("CRC mismatch. Preset is corrupted.");
// Not a key itself: the cipher key is the MD5 digest of this phrase, as badPadding works out by
// hand.
const QByteArray Pass("Halcyra test pass");
const QByteArray Iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// Collects every message logged while it lives.
class LogCatcher
{
public:
    LogCatcher()
    {
        // The list outlives each catcher, so what an earlier one collected has to go first.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCatcher::handle);
    }
    // While a catcher lives, messages do not reach QtTest, so an ignoreMessage expectation would
    // count as not met. Putting the previous handler back makes those expectations work again.
    ~LogCatcher() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { s_messages.append(text); }
    // Static because a Qt message handler is a plain function without an object. All catchers
    // share the list, so only one should live at a time.
    static QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};
QStringList LogCatcher::s_messages;

} // namespace

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aesKnownAnswer();
    void aesCbcChaining();
    void aesRefusesBadSizes();
    void blobLayout_data();
    void blobLayout();
    void blobSizes();
    void blobRoundTrip();
    void emptyBlobDecryptsSilently();
    void damagedBlobs();
    void headerBytesOutsideCrcDoNotMatter();
    void shortAndPartialBlobs_data();
    void shortAndPartialBlobs();
    void badPadding();
    void settingsDefaultsAndOverrides();
    void pinSaltSetting();
    void settingsFollowWritesAndTheApplication();

private:
    // A member, so that the folder lasts for all slots and is removed together with the test
    // object.
    QTemporaryDir m_settingsDir;
};

// Keeps the tests away from the user's real settings. A QSettings object made earlier would keep
// its old path, so this has to come before the first one.
void TestCrypto::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    // Objects made without a format then use INI files, the format whose paths are redirected
    // below.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.filePath("user"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_settingsDir.filePath("system"));
}

void TestCrypto::aesKnownAnswer()
{
    // FIPS-197 appendix C.1; one CBC block under a zero vector is the plain cipher.
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray cipher = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    const QByteArray zero(16, '\0');
    QByteArray out;
    QVERIFY(Aes128Cbc::encrypt(key, zero, plain, &out));
    QCOMPARE(out.toHex(), cipher.toHex());
    QVERIFY(Aes128Cbc::decrypt(key, zero, cipher, &out));
    QCOMPARE(out.toHex(), plain.toHex());
}

void TestCrypto::aesCbcChaining()
{
    // NIST SP 800-38A F.2.1 / F.2.2, CBC-AES128.
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // Four blocks. Each is mixed with the cipher text of the block before it, so a chaining error
    // shows from the second block on. The cipher adds no padding: 64 bytes in give 64 bytes out.
    const QByteArray plain = QByteArray::fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = QByteArray::fromHex(
        "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
        "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    QByteArray out;
    QVERIFY(Aes128Cbc::encrypt(key, Iv, plain, &out));
    QCOMPARE(out.toHex(), cipher.toHex());
    QVERIFY(Aes128Cbc::decrypt(key, Iv, cipher, &out));
    QCOMPARE(out.toHex(), plain.toHex());
}

void TestCrypto::aesRefusesBadSizes()
{
    const QByteArray key(16, 'k');
    // Starts filled to show that a refused call empties the output instead of leaving old data for
    // the caller to mistake for a result.
    QByteArray out("stale");
    QVERIFY(!Aes128Cbc::encrypt(key, Iv, QByteArray(15, 'x'), &out));
    QVERIFY(out.isEmpty());
    QVERIFY(!Aes128Cbc::decrypt(key, Iv, QByteArray(17, 'x'), &out));
    QVERIFY(!Aes128Cbc::encrypt(QByteArray(15, 'k'), Iv, QByteArray(16, 'x'), &out));
    QVERIFY(!Aes128Cbc::encrypt(key, QByteArray(8, 'v'), QByteArray(16, 'x'), &out));
    // Zero bytes are a whole number of blocks, so this succeeds with empty output.
    QVERIFY(Aes128Cbc::encrypt(key, Iv, QByteArray(), &out));
    QVERIFY(out.isEmpty());
}

void TestCrypto::blobLayout_data()
{
    // Cipher texts from the openssl command line tool (aes-128-cbc with its
    // standard padding), key = md5sum of the pass phrase; CRCs worked out apart.
    QTest::addColumn<QByteArray>("plain");
    // The header holds the plain length in four bytes, the CRC in two, both little-endian, and ten
    // zeros. For "123456789" that is 09000000 and dbd0, the CRC 0xD0DB.
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray::fromHex("00000000" "0000" "00000000000000000000"
                                                  "a3544f1f9b72a6ecb4b3d31c66b0b3fb");
    QTest::newRow("check string") << QByteArray("123456789")
                                  << QByteArray::fromHex("09000000" "dbd0" "00000000000000000000"
                                                         "8b57135e425a983914b291851dffa534");
    // A text that fills its block still gets padding, a whole block of it, so 16 bytes become 32
    // of cipher text.
    QTest::newRow("one whole block") << QByteArray("0123456789abcdef")
                                     << QByteArray::fromHex("10000000" "8dbe" "00000000000000000000"
                                                            "41111919c85c5df7b35c9830094ede7d"
                                                            "d9d61ced8785d63c347b2bd610d156a6");
}

void TestCrypto::blobLayout()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, blob);
    QCOMPARE(Pxa::encryptCrcBlob(plain, Pass, Iv).toHex(), blob.toHex());
    // Caught only around the decryption: a good blob must give its text back without a warning.
    LogCatcher log;
    QCOMPARE(Pxa::decryptCrcBlob(blob, Pass, Iv), plain);
    QVERIFY(log.messages().isEmpty());
}

void TestCrypto::blobSizes()
{
    for (int n = 0; n <= 50; ++n) {
        const QByteArray plain(n, char('a' + n % 26));
        const QByteArray blob = Pxa::encryptCrcBlob(plain, Pass, Iv);
        // Header 16 plus (n / 16 + 1) blocks of 16, as padding adds 1 to 16 bytes. 15 bytes give
        // 32, 16 give 48 and 50 give 80.
        QCOMPARE(blob.size(), 32 + n / 16 * 16);
    }
    QCOMPARE(Pxa::encryptCrcBlob(QByteArray(16, 'x'), Pass, Iv).size(), 48);
}

void TestCrypto::blobRoundTrip()
{
    LogCatcher log;
    QByteArray plain;
    // Steps of 7 pass through all 256 byte values, zero among them, so a text cut at a zero byte
    // would be noticed.
    for (int i = 0; i < 1000; ++i)
        plain.append(char(i * 7));
    // Lengths on both sides of the block borders, where the padding changes between one byte and a
    // whole block.
    for (int n : {1, 15, 16, 17, 31, 32, 33, 999, 1000}) {
        const QByteArray part = plain.left(n);
        QCOMPARE(Pxa::decryptCrcBlob(Pxa::encryptCrcBlob(part, Pass, Iv), Pass, Iv), part);
        // Without a vector argument both calls take it from the settings, so they must agree with
        // each other.
        QCOMPARE(Pxa::decryptCrcBlob(Pxa::encryptCrcBlob(part, Pass), Pass), part);
    }
    QVERIFY(log.messages().isEmpty());
}

void TestCrypto::emptyBlobDecryptsSilently()
{
    const QByteArray blob = Pxa::encryptCrcBlob(QByteArray(), Pass, Iv);
    QCOMPARE(blob.size(), 32);
    LogCatcher log;
    // The result looks the same as a failure; only the silent log shows that the blob was
    // accepted.
    QVERIFY(Pxa::decryptCrcBlob(blob, Pass, Iv).isEmpty());
    QVERIFY(log.messages().isEmpty());
}

void TestCrypto::damagedBlobs()
{
    const QByteArray plain("<?xml version=\"1.0\"?><configuration preset-type-id=\"4001\"/>");
    const QByteArray blob = Pxa::encryptCrcBlob(plain, Pass, Iv);
    // The text has 59 bytes, so the blob has 32 + 48 = 80.
    QCOMPARE(blob.size(), 32 + plain.size() / 16 * 16);

    // Every byte of the CRC field and of the cipher text.
    QVector<int> positions{4, 5};
    // Bytes 4 and 5 are the CRC field and the cipher text starts at 16. The header bytes left out
    // here may change without harm, which headerBytesOutsideCrcDoNotMatter covers.
    for (int i = 16; i < blob.size(); ++i)
        positions.append(i);
    for (int i : positions) {
        // The lowest bit, the highest bit and all bits of the byte.
        for (char flip : {char(0x01), char(0x80), char(0xFF)}) {
            QByteArray damaged = blob;
            damaged[i] = char(damaged[i] ^ flip);
            // Covers one message only and fails the test if it does not come, so it is set again
            // before every call that must warn.
            QTest::ignoreMessage(QtWarningMsg, Corrupted.constData());
            const QByteArray result = Pxa::decryptCrcBlob(damaged, Pass, Iv);
            if (!result.isEmpty())
                QFAIL(qPrintable(QStringLiteral("byte %1 changed by %2 went unnoticed").arg(i).arg(int(quint8(flip)))));
        }
    }

    QTest::ignoreMessage(QtWarningMsg, Corrupted.constData());
    QVERIFY(Pxa::decryptCrcBlob(blob, QByteArray("another pass"), Iv).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, Corrupted.constData());
    // The first 16 characters are taken as the header, so the "l" and the space at bytes 4 and 5
    // are read as the CRC 0x206C.
    QVERIFY(Pxa::decryptCrcBlob(plain, Pass, Iv).isEmpty()); // never enciphered
    QTest::ignoreMessage(QtWarningMsg, Corrupted.constData());
    QVERIFY(Pxa::decryptCrcBlob(blob.left(blob.size() - 16), Pass, Iv).isEmpty()); // last block lost
}

// The length in bytes 0 to 3 is written but not relied on when reading: the end of the text comes
// from the padding. A change there or in bytes 6 to 15 therefore neither alters the result nor
// warns.
void TestCrypto::headerBytesOutsideCrcDoNotMatter()
{
    const QByteArray plain("a preset of some length");
    const QByteArray blob = Pxa::encryptCrcBlob(plain, Pass, Iv);
    LogCatcher log;
    for (int i : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        QByteArray changed = blob;
        changed[i] = char(changed[i] ^ 0x5A);
        QCOMPARE(Pxa::decryptCrcBlob(changed, Pass, Iv), plain);
    }
    QVERIFY(log.messages().isEmpty());
}

void TestCrypto::shortAndPartialBlobs_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("warns");
    // Fewer than 16 bytes cannot hold a header, so both short rows warn, even the one made of
    // zeros.
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("15 bytes") << QByteArray(15, '\0') << true;
    // A header without a whole block deciphers to nothing, whose CRC is 0.
    QTest::newRow("header, CRC 0") << QByteArray(16, '\0') << false;
    // 16 bytes of header and 15 of cipher text: the incomplete block is dropped and nothing
    // remains to decipher.
    QTest::newRow("header and partial block, CRC 0") << QByteArray(31, '\0') << false;
    // Bytes 4 and 5 hold 01 00, the CRC 1, while the CRC of no data is 0.
    QTest::newRow("header, CRC not 0") << QByteArray::fromHex("0000000001000000000000000000000000") << true;
}

void TestCrypto::shortAndPartialBlobs()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, warns);
    LogCatcher log;
    QVERIFY(Pxa::decryptCrcBlob(blob, Pass, Iv).isEmpty());
    // The text is empty in every row, so the log alone separates an accepted blob from a refused
    // one.
    QCOMPARE(log.messages(), warns ? QStringList{QString::fromLatin1(Corrupted)} : QStringList());

    // A trailing partial block after a good blob is ignored.
    const QByteArray good = Pxa::encryptCrcBlob(QByteArray("twenty bytes of text"), Pass, Iv);
    // The good blob has 48 bytes and the result 63; only the two whole cipher blocks after the
    // header count.
    QCOMPARE(Pxa::decryptCrcBlob(good + QByteArray(15, 'z'), Pass, Iv), QByteArray("twenty bytes of text"));
}

void TestCrypto::badPadding()
{
    // Blocks enciphered by hand whose padding is wrong, under a header whose
    // CRC matches what a lax removal of the padding would leave.
    const QByteArray key = QCryptographicHash::hash(Pass, QCryptographicHash::Md5);
    const QByteArray block = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    struct Case
    {
        QByteArray padded;
        QByteArray laxPlain;
    };
    // The last byte gives the padding length, and all padding bytes must repeat it. In the first
    // row it asks for two bytes, but the one before it is 3; the others claim 0 or 17, outside the
    // range 1 to 16.
    const Case cases[] = {
        {QByteArray::fromHex("000102030405060708090a0b0c0d0302"), block.left(14)}, // one byte differs
        {QByteArray::fromHex("000102030405060708090a0b0c0d0e00"), QByteArray::fromHex("000102030405060708090a0b0c0d0e00")},
        {QByteArray::fromHex("000102030405060708090a0b0c0d0e11"), QByteArray()}, // longer than a block
        {block + QByteArray::fromHex("000102030405060708090a0b0c0d0e11"), QByteArray()}, // 17 within two blocks
    };
    for (const Case &c : cases) {
        QByteArray cipher;
        // The bare cipher adds no padding of its own, so the blocks go in exactly as laid out
        // above.
        QVERIFY(Aes128Cbc::encrypt(key, Iv, c.padded, &cipher));
        QByteArray header(16, '\0');
        // With a CRC that fits the 14 bytes left in the first row, the CRC check alone would
        // accept the blob, and only the padding check can refuse it.
        qToLittleEndian<quint16>(Pxa::Crc16T10Dif::compute(c.laxPlain), header.data() + 4);
        QTest::ignoreMessage(QtWarningMsg, Corrupted.constData());
        QVERIFY(Pxa::decryptCrcBlob(header + cipher, Pass, Iv).isEmpty());
    }
    // Padding 16 over a whole block of 0x10 gives the empty text.
    QByteArray cipher;
    QVERIFY(Aes128Cbc::encrypt(key, Iv, QByteArray(16, '\x10'), &cipher));
    // Made only now, because the loop above depends on its warnings reaching QtTest.
    LogCatcher log;
    QVERIFY(Pxa::decryptCrcBlob(QByteArray(16, '\0') + cipher, Pass, Iv).isEmpty());
    QVERIFY(log.messages().isEmpty());
}

void TestCrypto::settingsDefaultsAndOverrides()
{
    {
        QSettings s;
        // Removes the whole group, so that the reads below see the built-in defaults.
        s.remove(QStringLiteral("crypto"));
    }
    const QByteArray defaultIv = Pxa::CryptoSettings::blobInitVector();
    QCOMPARE(defaultIv.size(), 16);
    QVERIFY(!Pxa::CryptoSettings::presetPassPhrase().isEmpty());
    QVERIFY(!Pxa::CryptoSettings::dataPassPhrase().isEmpty());
    // Presets and data must not share a default pass phrase.
    QVERIFY(Pxa::CryptoSettings::presetPassPhrase() != Pxa::CryptoSettings::dataPassPhrase());
    const QByteArray signature = Pxa::CryptoSettings::definitionSignatureConstant();
    QCOMPARE(signature.size(), 20);
    for (char c : signature)
        QVERIFY(c >= 0x20 && c <= 0x7E);

    // The two-argument forms use the vector of the settings.
    const QByteArray blob = Pxa::encryptCrcBlob(QByteArray("x"), Pass);
    QCOMPARE(blob, Pxa::encryptCrcBlob(QByteArray("x"), Pass, defaultIv));

    {
        QSettings s;
        // The vector is stored as 32 hex digits for 16 bytes.
        s.setValue(QStringLiteral("crypto/blob_iv"), QStringLiteral("00112233445566778899aabbccddeeff"));
        s.setValue(QStringLiteral("crypto/preset_pass_phrase"), QStringLiteral("other"));
    }
    QCOMPARE(Pxa::CryptoSettings::blobInitVector().toHex(), QByteArray("00112233445566778899aabbccddeeff"));
    QCOMPARE(Pxa::CryptoSettings::presetPassPhrase(), QByteArray("other"));
    // Shows that the vector is read anew for each call and not kept from the first use above.
    QCOMPARE(Pxa::encryptCrcBlob(QByteArray("x"), Pass),
             Pxa::encryptCrcBlob(QByteArray("x"), Pass, QByteArray::fromHex("00112233445566778899aabbccddeeff")));

    // A malformed vector falls back to the default; the warning names the key only.
    {
        QSettings s;
        s.setValue(QStringLiteral("crypto/blob_iv"), QStringLiteral("secret-but-wrong"));
    }
    LogCatcher log;
    QCOMPARE(Pxa::CryptoSettings::blobInitVector(), defaultIv);
    // Exactly one warning per read, and it must not repeat the rejected value, since that may be a
    // secret.
    QCOMPARE(log.messages().size(), 1);
    QVERIFY(log.messages().first().contains(QStringLiteral("crypto/blob_iv")));
    QVERIFY(!log.messages().first().contains(QStringLiteral("secret")));
}

void TestCrypto::pinSaltSetting()
{
    {
        QSettings s;
        // The slot before this one leaves its overrides in the group.
        s.remove(QStringLiteral("crypto"));
    }
    // The devices compare digests made with this value.
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("pyrbol"));
    {
        QSettings s;
        s.setValue(QStringLiteral("crypto/pin_salt"), QStringLiteral("other"));
    }
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("other"));
    {
        QSettings s;
        // An empty value counts as not set: the default applies and a warning names the key.
        s.setValue(QStringLiteral("crypto/pin_salt"), QString());
    }
    LogCatcher log;
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("pyrbol"));
    QCOMPARE(log.messages(), QStringList{QStringLiteral("Ignoring empty setting crypto/pin_salt")});
    {
        QSettings s;
        s.remove(QStringLiteral("crypto"));
    }
}

// The secrets are read through one settings object kept for the program:
// what any other settings object writes is read at once, as is a file that
// another program changed (once a settings object of this one is made), and a
// change of the application's name reads the other application's file.
void TestCrypto::settingsFollowWritesAndTheApplication()
{
    // A temporary object, so the removal is written out at the end of the statement.
    QSettings().remove(QStringLiteral("crypto"));
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("pyrbol"));
    {
        // Still open, nothing flushed yet.
        QSettings writer;
        writer.setValue(QStringLiteral("crypto/pin_salt"), QStringLiteral("live"));
        // Settings objects on the same file share their values inside one process, so the read
        // sees the write before it reaches the disk.
        QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("live"));
    }
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("live"));

    // Another program rewrites the file.
    const QString fileName = QSettings().fileName();
    {
        // Written past QSettings, as another process would do it. The block closes the file, and
        // so flushes it, before the sync below.
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("[crypto]\npin_salt=from another program\n") > 0);
    }
    // Makes this process load the changed file; the next read must then give the new value.
    QSettings().sync();
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("from another program"));

    // The application name is part of the settings path, so the reads move to a file that has no
    // value yet and return the default.
    QCoreApplication::setApplicationName(QStringLiteral("HalcyraOther"));
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("pyrbol"));
    QSettings().setValue(QStringLiteral("crypto/pin_salt"), QStringLiteral("other application"));
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("other application"));
    QSettings().remove(QStringLiteral("crypto"));
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    // Back under the first name, the earlier file still has its value: neither the write nor the
    // removal under the other name touched it.
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("from another program"));
    QSettings().remove(QStringLiteral("crypto"));
    QCOMPARE(Pxa::CryptoSettings::pinSalt(), QByteArray("pyrbol"));
}

HALCYRA_TEST_MAIN(TestCrypto)
#include "tst_crypto.moc"
