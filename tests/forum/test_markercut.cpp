/*
 * Checks two byte-level helpers for forum pages against tables of inputs: MarkerCut, which cuts a
 * value out of a text, and splitPageLines, which breaks a page into lines. Qt Test calls the _data
 * slot first and then runs the slot of the same name once per row, where QFETCH reads the columns
 * by name. The rows pin the edge cases, above all what comes back when a marker is absent or lies
 * too far away.
 */
#include "forum/MarkerCut.h"

#include <QTest>

class TestMarkerCut : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("endMarker");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("value after marker") << QByteArray("x<b>name</b>y") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray("name");
        QTest::newRow("first occurrence") << QByteArray("<b>a</b><b>b</b>") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray("a");
        // The width counts bytes from just after the marker, and the end marker must lie wholly
        // inside them. Here the window is "abcde", so the result is empty; the next row needs 2 +
        // 4 = 6 bytes and has them.
        QTest::newRow("end marker outside window") << QByteArray("<b>abcdef</b>") << QByteArray("<b>") << 5 << QByteArray("</b>") << QByteArray();
        QTest::newRow("end marker exactly fits") << QByteArray("<b>ab</b>") << QByteArray("<b>") << 6 << QByteArray("</b>") << QByteArray("ab");
        QTest::newRow("end marker begins window") << QByteArray("<b></b>") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray();
        QTest::newRow("no end marker") << QByteArray("<b>abc") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray();
        // An absent marker does not stop the cut: it starts at the marker's length, counted from
        // 1, so "abcd" leads to the fourth byte, "3".
        QTest::newRow("absent marker starts at its length") << QByteArray("0123456789|") << QByteArray("abcd") << 100 << QByteArray("|") << QByteArray("3456789");
        QTest::newRow("marker at the end") << QByteArray("abc<b>") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray();
        QTest::newRow("absent marker past the end") << QByteArray("ab") << QByteArray("abcdef") << 100 << QByteArray("b") << QByteArray();
        // The match begins at the second byte of the pair c2 a5, because the search goes by bytes
        // and not by characters.
        QTest::newRow("from a second byte") << QByteArray::fromHex("c2a53c623e41") << QByteArray::fromHex("a53c") << 10 << QByteArray("A") << QByteArray("b>");
        QTest::newRow("case-sensitive: absent") << QByteArray("<B>x</b>") << QByteArray("<b>") << 100 << QByteArray("</b>") << QByteArray(">x");
    }
    void cuts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, marker);
        QFETCH(int, width);
        QFETCH(QByteArray, endMarker);
        QFETCH(QByteArray, expected);
        QCOMPARE(MarkerCut(bytesView(text), bytesView(marker), width, bytesView(endMarker)), expected);
    }

    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb") << QStringList{"a", "b"};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("final break adds nothing") << QByteArray("a\n") << QStringList{"a"};
        QTest::newRow("empty lines kept") << QByteArray("\n\na") << QStringList{"", "", "a"};
        // The length 7 is passed because the constructor would otherwise stop at the NUL and drop
        // the bytes behind it.
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c\nd", 7) << QStringList{"a", "b"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void splitsLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QStringList actual;
        for (std::string_view line : splitPageLines(bytesView(text)))
            actual << QString::fromLatin1(line.data(), qsizetype(line.size()));
        QCOMPARE(actual, lines);
    }
};

QTEST_GUILESS_MAIN(TestMarkerCut)
#include "test_markercut.moc"
