/*
 * Checks the conversion between GBK bytes and QString, including bytes that form no valid
 * character. Decoding has to give the same result for the same bytes, whatever an earlier call was
 * given. Trimming works on the bytes themselves and must not cut into two-byte characters, while
 * encoding for HTML replaces what GBK cannot hold by numeric references.
 */
#include "common/Gbk.h"

#include <QTest>

class TestGbk : public QObject
{
    Q_OBJECT

private slots:
    void decodesAndEncodesChinese()
    {
        const QByteArray bytes = QByteArray::fromHex("c2a5d6f7"); // 楼主
        QCOMPARE(Gbk::decode(bytes), QStringLiteral("楼主"));
        QCOMPARE(Gbk::encode(QStringLiteral("楼主")), bytes);
        // The ▼ (a88b) is one of the characters GBK adds to GB2312, so a plain GB2312 codec would
        // fail here.
        QCOMPARE(Gbk::encode(QStringLiteral("▲▼")), QByteArray::fromHex("a1f8a88b"));
    }

    void dropsLeadByteCutOffAtTheEnd()
    {
        // 41 is A and c2a5 is 楼; the final d6 is only the first half of 主 and vanishes without a
        // U+FFFD.
        QCOMPARE(Gbk::decode(QByteArray::fromHex("41c2a5d6")), QStringLiteral("A楼"));
        // The dropped byte does not carry over into the next text.
        QCOMPARE(Gbk::decode(QByteArray::fromHex("41d6")), QStringLiteral("A"));
        // f7 is the second half of 主 (d6f7). A decoder that had kept d6 from the call before would
        // join the two here.
        QVERIFY(!Gbk::decode(QByteArray::fromHex("f7")).contains(QStringLiteral("主")));
    }

    // Broken and unusual bytes, as a forum page may hold them: every system reads them alike. A lead byte
    // before a byte that cannot follow it is one U+FFFD and the byte after it is read on its own.
    void decodesBrokenBytesAlikeEverywhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // bbb5 is 坏. Trail bytes start at 40, so 33 cannot follow a1: a1 gives U+FFFD and 33 is
        // read as the digit 3.
        QTest::newRow("lead before a digit") << QByteArray::fromHex("bbb5a133") << QStringLiteral("坏\uFFFD3");
        QTest::newRow("lead before a blank") << QByteArray::fromHex("8120") << QStringLiteral("\uFFFD ");
        QTest::newRow("lead before a line break") << QByteArray::fromHex("a10a41") << QStringLiteral("\uFFFD\nA");
        QTest::newRow("lead before DEL") << QByteArray::fromHex("817f") << QStringLiteral("\uFFFD\u007F");
        QTest::newRow("a lead byte after a lead byte is its trail") << QByteArray::fromHex("81813041")
                                                  << QString(QChar(0x4E96)) + QStringLiteral("0A");
        QTest::newRow("lead, then a whole character") << QByteArray::fromHex("a130c2a5")
                                                      << QStringLiteral("\uFFFD0楼");
        // 81 before a blank gives U+FFFD, but the a1 at the very end is dropped silently, as in
        // any cut-off text.
        QTest::newRow("broken at the start and the end") << QByteArray::fromHex("812041a1")
                                                         << QStringLiteral("\uFFFD A");
        QTest::newRow("euro sign") << QByteArray::fromHex("80") << QStringLiteral("\u20AC");
        QTest::newRow("user-defined area") << QByteArray::fromHex("aaa1") << QStringLiteral("\uE000");
    }
    void decodesBrokenBytesAlikeEverywhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(Gbk::decode(bytes), expected);
    }

    void trimmed_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("blanks and controls") << QByteArray(" \t\r\nab c\x01 ") << QByteArray("ab c");
        QTest::newRow("only blanks") << QByteArray("   ") << QByteArray();
        // a1a1 is the full-width blank U+3000. It stays, because only single-byte blanks and
        // controls are removed; trimming a decoded QString would take it away.
        QTest::newRow("two-byte characters stay") << QByteArray::fromHex("20a1a1c2a520") << QByteArray::fromHex("a1a1c2a5");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void trimmed()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(Gbk::trimmed(input), expected);
    }

    void htmlEncodingWritesReferencesForCharactersWithoutGbkForm()
    {
        QCOMPARE(Gbk::encodeForHtml(QStringLiteral("a楼")), QByteArray("a") + QByteArray::fromHex("c2a5"));
        // The emoji is U+1F600, a surrogate pair in QString. It must give one reference, 128512,
        // not one for each half.
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x&#128512;y"));
        // Invisible marks GBK has no form for are kept too, not dropped.
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("a\u00ADb\u200Ec\uFEFF\u061C")),
                 QByteArray("a&#173;b&#8206;c&#65279;&#1564;"));
        // U+E0800 is 919552 in decimal, again beyond 16 bits; the backtick after it is plain ASCII
        // and stays as it is.
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("\xF3\xA0\xA0\x80`")), QByteArray("&#919552;`"));
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
