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
        QCOMPARE(Gbk::encode(QStringLiteral("▲▼")), QByteArray::fromHex("a1f8a88b"));
    }

    void dropsLeadByteCutOffAtTheEnd()
    {
        QCOMPARE(Gbk::decode(QByteArray::fromHex("41c2a5d6")), QStringLiteral("A楼"));
        // The dropped byte does not carry over into the next text.
        QCOMPARE(Gbk::decode(QByteArray::fromHex("41d6")), QStringLiteral("A"));
        QVERIFY(!Gbk::decode(QByteArray::fromHex("f7")).contains(QStringLiteral("主")));
    }

    void trimmed_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("blanks and controls") << QByteArray(" \t\r\nab c\x01 ") << QByteArray("ab c");
        QTest::newRow("only blanks") << QByteArray("   ") << QByteArray();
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
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x&#128512;y"));
        // Invisible marks GBK has no form for are kept too, not dropped.
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("a\u00ADb\u200Ec\uFEFF\u061C")),
                 QByteArray("a&#173;b&#8206;c&#65279;&#1564;"));
        QCOMPARE(Gbk::encodeForHtml(QString::fromUtf8("\xF3\xA0\xA0\x80`")), QByteArray("&#919552;`"));
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
