#pragma once
// Reads a JSON text value by value, without building a document, so that a
// caller can turn a large text straight into its own form. It takes exactly
// the texts that QJsonDocument::fromJson takes and refuses the others: the
// top level is an object or an array, nesting ends at 1024 levels, strings
// are valid UTF-8 (control characters and unknown escapes pass, as there),
// numbers read as QByteArray::toLongLong or toDouble read them, a UTF-8 byte
// order mark at the start is passed over, and nothing but white space may
// follow the top-level value. Once the text is found faulty every call
// answers false or None, and failed() is true.
//
//   JsonReader r(bytes);
//   if (!r.beginDocument() || !r.beginObject()) ...
//   JsonReader::Text key;
//   while (r.nextMember(&key)) {
//       if (key == "name" && r.peek() == JsonReader::Kind::String) { JsonReader::Text v; r.readString(&v); }
//       else r.skipValue();
//   }
//   if (!r.endDocument()) ...   // also false when the text was faulty
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <vector>

class JsonReader {
public:
    enum class Kind { None, Object, Array, String, Number, Bool, Null };

    // A string as it stands between its quotes in the text (valid UTF-8,
    // escape sequences undecoded). Valid as long as the text is.
    struct Text {
        QByteArrayView raw;
        bool escaped = false;  // holds escape sequences
        bool ascii = true;     // only 7-bit bytes

        // Plain bytes: neither escaped nor beyond 7 bits.
        bool isPlainAscii() const { return ascii && !escaped; }
        QString toString() const;
        // Whether the decoded string is `s` (7-bit only).
        bool operator==(QLatin1StringView s) const;
        bool operator==(const Text& other) const;
    };

    explicit JsonReader(QByteArrayView json);

    // The start of the text; false when it holds no object or array.
    bool beginDocument();
    // True when only white space follows and nothing was faulty.
    bool endDocument();
    bool failed() const { return m_failed; }

    // The kind of the value that comes next; None when the text is faulty there.
    Kind peek();

    // Enters the object (or array) that comes next.
    bool beginObject();
    bool beginArray();
    // The next member's key, the reader then standing before its value
    // (which must be read or skipped); false at the end of the object,
    // which is then left, or when the text is faulty.
    bool nextMember(Text* key);
    // Whether another element follows; false at the end of the array,
    // which is then left, or when the text is faulty.
    bool nextElement();

    bool readString(Text* out);
    // The number as QJsonValue::toDouble gives it.
    bool readNumber(double* out);
    bool readBool(bool* out);
    bool readNull();
    // Reads past the next value, whatever it is, checking it all the same.
    bool skipValue();

private:
    bool fail();
    bool skipSpace();  // false at the end of the text
    bool scanString(Text* out);
    bool enter(char open);
    bool scanLiteral(const char* rest, size_t length);

    const char* m_pos;
    const char* m_end;
    bool m_failed = false;
    // For each open object or array whether its first member or element is
    // still to come.
    std::vector<bool> m_first;
};
