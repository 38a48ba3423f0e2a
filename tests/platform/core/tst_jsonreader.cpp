// The pull reader of JSON texts: it takes exactly the texts QJsonDocument
// takes, and the values it reads are the ones QJsonDocument reads, for
// valid, odd and hostile texts alike.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include "platform/core/JsonReader.h"

namespace {
// The value that comes next, built from what the reader reads.
QJsonValue readValue(JsonReader& r) {
    // peek() only tells the kind and the matching call consumes the value, so each branch has to
    // read what it was chosen for. A failed read yields a null QJsonValue, just as a JSON null
    // does; the result therefore counts only if endDocument() agrees afterwards. Nested values
    // recurse, as deep as the reader admits.
    switch (r.peek()) {
        case JsonReader::Kind::Object: {
            QJsonObject o;
            if (!r.beginObject()) return {};
            // nextMember() returns false at the closing brace and on a fault alike, so the loop
            // ends in both cases without telling which. insert() replaces an earlier value, so the
            // last of several equal keys wins: {"a":1,"a":{"b":2}} keeps only the inner object.
            JsonReader::Text key;
            while (r.nextMember(&key)) o.insert(key.toString(), readValue(r));
            return o;
        }
        case JsonReader::Kind::Array: {
            QJsonArray a;
            if (!r.beginArray()) return {};
            while (r.nextElement()) a.append(readValue(r));
            return a;
        }
        case JsonReader::Kind::String: {
            JsonReader::Text t;
            return r.readString(&t) ? QJsonValue(t.toString()) : QJsonValue();
        }
        case JsonReader::Kind::Number: {
            double d = 0;
            return r.readNumber(&d) ? QJsonValue(d) : QJsonValue();
        }
        case JsonReader::Kind::Bool: {
            bool b = false;
            return r.readBool(&b) ? QJsonValue(b) : QJsonValue();
        }
        case JsonReader::Kind::Null: return r.readNull() ? QJsonValue(QJsonValue::Null) : QJsonValue();
        case JsonReader::Kind::None: break;
    }
    return {};
}

// The document as the reader reads it; false when it refuses the text.
bool readDocument(const QByteArray& text, QJsonValue* out) {
    // *out stays untouched if the start is refused, but may hold part of a document if the fault
    // comes later. Use it only when the result is true.
    JsonReader r(text);
    if (!r.beginDocument()) return false;
    *out = readValue(r);
    // This one answer covers faults met inside readValue(), which has no way to report them, as
    // well as text after the document, as in "{} x".
    return r.endDocument();
}

// The document skipped over as a whole.
bool skipDocument(const QByteArray& text) {
    // Skipping builds no values but must judge the text just as strictly, so the tests below
    // compare its verdict with that of readDocument().
    JsonReader r(text);
    return r.beginDocument() && r.skipValue() && r.endDocument();
}

// nested(2) is "[[]]": the depth counts the brackets open at once, and the innermost array is
// empty.
QByteArray nested(int depth) { return QByteArray("[").repeated(depth) + QByteArray("]").repeated(depth); }
}  // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private slots:
    void takesWhatQtTakes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("members and white space")
            << QByteArray(" {\t\"a\" : [1, -2.5e3, true, false, null],\r\n\"b\":{\"c\":\"d\"}} \n") << true;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << true;
        QTest::newRow("escapes") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"]") << true;
        QTest::newRow("lone surrogate escape") << QByteArray("[\"\\ud800\"]") << true;
        QTest::newRow("unknown escape") << QByteArray("[\"\\q\\x\"]") << true;
        QTest::newRow("control characters") << QByteArray("[\"a\x01\tb\"]") << true;
        // The length is given because the constructor would otherwise stop at the zero byte; the
        // seven bytes are two brackets, two quotes, a, zero and b.
        QTest::newRow("zero byte in a string") << QByteArray("[\"a\0b\"]", 7) << true;
        QTest::newRow("UTF-8 of every length") << QByteArray("[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]") << true;
        QTest::newRow("non-character") << QByteArray("[\"\xEF\xBF\xBF\"]") << true;
        // Forms such as 1. and .5 are outside the JSON standard, yet they belong here because the
        // measure is what Qt takes. The long integer has to pass as a double.
        QTest::newRow("number forms") << QByteArray("[0, -0, 1., .5, 0.e1, 1E5, 1e+5, 123456789012345678901234567890]")
                                      << true;
        // The deepest nesting that is taken; the row with 1025 levels below is the first one
        // refused.
        QTest::newRow("1024 levels") << nested(1024) << true;
        QTest::newRow("duplicate keys") << QByteArray("{\"a\":1,\"a\":{\"b\":2}}") << true;

        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray(" \n") << false;
        QTest::newRow("a string at the top") << QByteArray("\"a\"") << false;
        QTest::newRow("a number at the top") << QByteArray("1") << false;
        QTest::newRow("1025 levels") << nested(1025) << false;
        QTest::newRow("byte order mark and an open brace") << QByteArray("\xEF\xBB\xBF{") << false;
        QTest::newRow("unterminated object") << QByteArray("{\"a\":1") << false;
        QTest::newRow("unterminated string") << QByteArray("{\"a\":\"b") << false;
        QTest::newRow("trailing comma in an object") << QByteArray("{\"a\":1,}") << false;
        QTest::newRow("trailing comma in an array") << QByteArray("[1,]") << false;
        QTest::newRow("leading comma") << QByteArray("[,1]") << false;
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << false;
        QTest::newRow("missing value") << QByteArray("{\"a\":}") << false;
        QTest::newRow("missing comma") << QByteArray("[1 2]") << false;
        QTest::newRow("key that is no string") << QByteArray("{a:1}") << false;
        QTest::newRow("garbage after the document") << QByteArray("{} x") << false;
        QTest::newRow("second document") << QByteArray("{}{}") << false;
        QTest::newRow("leading zero") << QByteArray("[01]") << false;
        QTest::newRow("plus sign") << QByteArray("[+1]") << false;
        QTest::newRow("lone minus") << QByteArray("[-]") << false;
        QTest::newRow("exponent without digits") << QByteArray("[1e]") << false;
        // The largest double is about 1.8e308, so this would become infinity. It is refused, as is
        // 1e-400 in the next row, which would become zero.
        QTest::newRow("number too large") << QByteArray("[1e400]") << false;
        QTest::newRow("number too small") << QByteArray("[1e-400]") << false;
        QTest::newRow("two points") << QByteArray("[1.5.5]") << false;
        QTest::newRow("infinity") << QByteArray("[inf]") << false;
        QTest::newRow("not a number") << QByteArray("[NaN]") << false;
        // C's isspace() accepts a vertical tab, but JSON knows only space, tab, line feed and
        // carriage return.
        QTest::newRow("vertical tab") << QByteArray("[\v1]") << false;
        QTest::newRow("cut literal") << QByteArray("[nul]") << false;
        QTest::newRow("long literal") << QByteArray("[truee]") << false;
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]") << false;
        QTest::newRow("unicode escape not hex") << QByteArray("[\"\\u12G4\"]") << false;
        QTest::newRow("escape at the end") << QByteArray("[\"\\") << false;
        // C0 AF is a slash spelt in two bytes where one is enough, a form that UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\xAF\"]") << false;
        // These bytes spell U+D800. As raw UTF-8 the surrogate is refused, while the same one
        // written as an escape is taken in a row above.
        QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xED\xA0\x80\"]") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("[\"\xF4\x90\x80\x80\"]") << false;
        QTest::newRow("cut UTF-8") << QByteArray("[\"\xE2\x82\"]") << false;
        QTest::newRow("stray continuation byte") << QByteArray("[\"\x80\"]") << false;
        // A backslash before a plain letter such as q is taken, but not before a character of
        // several bytes.
        QTest::newRow("escaped lead byte") << QByteArray("[\"\\\xC3\xA9\"]") << false;
    }
    void takesWhatQtTakes() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
        // Qt is asked first, so a wrong expectation in a row shows up here and is not blamed on
        // the reader.
        QCOMPARE(error.error == QJsonParseError::NoError, valid);  // the table is right about Qt

        QJsonValue read;
        QCOMPARE(readDocument(text, &read), valid);
        QCOMPARE(skipDocument(text), valid);
        if (!valid) return;
        // A parsed document is an object or an array, never a bare value, so these two cases are
        // enough to wrap it for the comparison.
        const QJsonValue expected = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
        QCOMPARE(read, expected);
    }

    // Every prefix of a valid document is refused, and nothing is read past
    // the end of the text (the address sanitizer watches).
    void everyCutDocumentIsRefused() {
        // The outer brace closes with the very last byte, so each shorter piece is incomplete. The
        // cuts also fall inside an escape, a literal, a number and characters of two, three and
        // four bytes.
        const QByteArray text =
            "{\"a\":[1,-2.5,true,false,null,\"\\u00e9\\n\",{\"b\":\"c\"}],\"d\":\"é€😀\",\"e\":{}}";
        for (qsizetype n = 0; n < text.size(); ++n) {
            const QByteArray cut(text.constData(), n);  // its own buffer, ending at n
            QJsonValue read;
            QVERIFY2(!readDocument(cut, &read), cut.constData());
            QVERIFY2(!skipDocument(cut), cut.constData());
        }
        // The full text must pass; otherwise the refusals above could come from a fault in it and
        // prove nothing.
        QJsonValue read;
        QVERIFY(readDocument(text, &read));
    }

    // A reader that found the text faulty stays so, whatever is asked next.
    void aFaultStays() {
        const QByteArray text = QByteArray("{\"a\":x,\"b\":1}");
        JsonReader r(text);
        QVERIFY(r.beginDocument());
        QVERIFY(r.beginObject());
        JsonReader::Text key;
        QVERIFY(r.nextMember(&key));
        QVERIFY(key == QLatin1StringView("a"));
        // The x cannot begin a value, so the fault arises here, in the middle of the object.
        QVERIFY(!r.skipValue());
        QVERIFY(r.failed());
        // The rest, a comma and a well-formed member b, must not be reached: the reader may not
        // pick up again after the bad value.
        QVERIFY(!r.nextMember(&key));
        QCOMPARE(r.peek(), JsonReader::Kind::None);
        QVERIFY(!r.endDocument());
    }

    void keysCompareDecoded_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("isPubId");
        QTest::newRow("plain") << QByteArray("pub_id") << true;
        // 005f is the code of the underscore, so the key equals pub_id once decoded although its
        // bytes in the text differ.
        QTest::newRow("escaped") << QByteArray("pub\\u005fid") << true;
        // The escape stands for a slash, so the decoded key is pub/id.
        QTest::newRow("escaped solidus is no underscore") << QByteArray("pub\\/id") << false;
        QTest::newRow("longer") << QByteArray("pub_ids") << false;
        QTest::newRow("other case") << QByteArray("PUB_ID") << false;
    }
    void keysCompareDecoded() {
        QFETCH(QByteArray, key);
        QFETCH(bool, isPubId);
        const QByteArray text = "{\"" + key + "\":1}";
        JsonReader r(text);
        QVERIFY(r.beginDocument() && r.beginObject());
        JsonReader::Text k;
        QVERIFY(r.nextMember(&k));
        QCOMPARE(k == QLatin1StringView("pub_id"), isPubId);
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
