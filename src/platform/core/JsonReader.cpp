/*
 * Walks a JSON text with one pointer that only moves forward, checking syntax as it goes and
 * handing strings out as views into the caller's bytes. A stack of flags, one for each open object
 * or array, tells whether a comma is due and limits the nesting. Callers pair a begin call with
 * repeated next calls and must consume each value in between, since the pointer doesn't move past
 * a value by itself. The first fault is final: it parks the pointer at the end, so later calls
 * fail too. Escapes are decoded only on request.
 */
#include "platform/core/JsonReader.h"
#include <QByteArray>
#include <cstring>

namespace {
// QJsonDocument's nesting limit.
constexpr size_t kMaxDepth = 1024;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 sequence at `p` (before `end`), 0 when it is not a
// valid one: overlong forms, surrogates and code points past U+10FFFF are
// refused, non-characters are taken.
int utf8Length(const unsigned char* p, const unsigned char* end, char32_t* codePoint) {
    const unsigned char b = *p;
    int length;
    char32_t c;
    if (b < 0x80) {
        *codePoint = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        // 0xC0 and 0xC1 could only start overlong forms of values below 0x80, so leaving them out
        // spares this length a later range check.
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to p[length - 1].
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone can't rule these out: ED A0 80 adds up to 0xD800, a surrogate, and E0 80
    // 80 to 0, an overlong form.
    if (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return 0;
    if (length == 4 && (c < 0x10000 || c > 0x10FFFF)) return 0;
    *codePoint = c;
    return length;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

QString JsonReader::Text::toString() const {
    if (!escaped) return QString::fromUtf8(raw);
    QString out;
    // Enough for the whole result: no escape or UTF-8 sequence yields more UTF-16 units than it
    // has bytes.
    out.reserve(raw.size());
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* end = p + raw.size();
    while (p < end) {
        if (*p == '\\') {
            // There is a byte here because scanString refuses a backslash with nothing after it.
            const unsigned char e = p[1];
            p += 2;
            switch (e) {
                case 'b': out.append(QChar(0x8)); break;
                case 'f': out.append(QChar(0xC)); break;
                case 'n': out.append(QChar(0xA)); break;
                case 'r': out.append(QChar(0xD)); break;
                case 't': out.append(QChar(0x9)); break;
                case 'u': {
                    char16_t unit = 0;
                    // scanString has checked the four digits, so hexValue can't give -1. A
                    // surrogate pair written as two escapes is joined simply by appending both
                    // units in turn.
                    for (int i = 0; i < 4; ++i) unit = char16_t((unit << 4) | hexValue(char(p[i])));
                    p += 4;
                    out.append(QChar(unit));
                    break;
                }
                // '"', '\\', '/' and any other byte stand for themselves.
                default: out.append(QChar(char16_t(e))); break;
            }
            continue;
        }
        char32_t c = 0;
        const int length = utf8Length(p, end, &c);  // checked when the string was read
        // A length of 0 would loop forever; it can't occur because this walk splits the bytes just
        // as scanString did.
        p += length;
        // A code point past U+FFFF becomes two units: F0 9F 98 80 is 0x1F600, appended as D83D
        // DE00.
        for (const QChar unit : QChar::fromUcs4(c)) out.append(unit);
    }
    return out;
}

bool JsonReader::Text::operator==(QLatin1StringView s) const {
    if (!escaped) return raw == QByteArrayView(s.data(), s.size());
    return toString() == s;
}

bool JsonReader::Text::operator==(const Text& other) const {
    // Comparing bytes is enough here: with overlong forms refused, a string has just one UTF-8
    // spelling.
    if (!escaped && !other.escaped) return raw == other.raw;
    return toString() == other.toString();
}

// Keeps pointers into the caller's bytes, which must outlive the reader and the Text values it
// fills.
JsonReader::JsonReader(QByteArrayView json) : m_pos(json.data()), m_end(json.data() + json.size()) {}

// Returns false so that callers can end with it. Nothing clears m_failed again.
bool JsonReader::fail() {
    m_failed = true;
    m_pos = m_end;
    return false;
}

// A true result means *m_pos may be read; callers rely on this before looking at the next byte.
bool JsonReader::skipSpace() {
    while (m_pos < m_end && isSpace(*m_pos)) ++m_pos;
    return m_pos < m_end;
}

// Consumes only the byte order mark and white space; the caller still has to enter the object or
// array.
bool JsonReader::beginDocument() {
    if (m_end - m_pos > 3 && std::memcmp(m_pos, "\xEF\xBB\xBF", 3) == 0) m_pos += 3;
    const Kind kind = peek();
    if (kind != Kind::Object && kind != Kind::Array) return fail();
    return true;
}

bool JsonReader::endDocument() {
    // A flag left on the stack means an object or array was never read to its end.
    if (m_failed || !m_first.empty()) return fail();
    if (skipSpace()) return fail();
    return true;
}

// Judges by the first byte alone, leaving the spelling to the read methods. It isn't a harmless
// question everywhere: at a comma, a closing bracket or the end of the text it makes the reader
// fail.
JsonReader::Kind JsonReader::peek() {
    if (m_failed || !skipSpace()) {
        fail();
        return Kind::None;
    }
    switch (*m_pos) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't':
        case 'f': return Kind::Bool;
        case 'n': return Kind::Null;
        case ',':
        case ':':
        case '}':
        case ']': fail(); return Kind::None;
        // Anything else is read as a number (and may turn out not to be one).
        default: return Kind::Number;
    }
}

bool JsonReader::enter(char open) {
    if (peek() == Kind::None || *m_pos != open) return fail();
    // Tested before the push, so 1024 levels may be open and the next is refused. This also bounds
    // the recursion in skipValue.
    if (m_first.size() >= kMaxDepth) return fail();
    ++m_pos;
    m_first.push_back(true);
    return true;
}

bool JsonReader::beginObject() { return enter('{'); }
bool JsonReader::beginArray() { return enter('['); }

// The innermost open container must be an object, since m_first doesn't record which kind it is.
bool JsonReader::nextMember(Text* key) {
    if (m_failed || m_first.empty() || !skipSpace()) return fail();
    const bool first = m_first.back();
    if (*m_pos == '}') {
        ++m_pos;
        m_first.pop_back();
        // The same answer as for a fault; failed() tells the two apart.
        return false;
    }
    if (!first) {
        if (*m_pos != ',') return fail();
        ++m_pos;
        if (!skipSpace()) return fail();
    }
    m_first.back() = false;
    // Also stops a trailing comma: in {"a":1,} the byte after the comma is a brace, not a quote.
    if (*m_pos != '"' || !scanString(key)) return fail();
    if (!skipSpace() || *m_pos != ':') return fail();
    ++m_pos;
    return skipSpace() || fail();
}

bool JsonReader::nextElement() {
    if (m_failed || m_first.empty() || !skipSpace()) return fail();
    if (*m_pos == ']') {
        ++m_pos;
        m_first.pop_back();
        return false;
    }
    if (!m_first.back()) {
        if (*m_pos != ',') return fail();
        ++m_pos;
        if (!skipSpace()) return fail();
    }
    // A stray comma isn't caught here: for [1,] this returns true, and peek fails on the bracket
    // when the value is read.
    m_first.back() = false;
    return true;
}

// Checks the string without decoding it, and leaves the pointer past the closing quote.
bool JsonReader::scanString(Text* out) {
    // At the opening quote.
    const char* const start = ++m_pos;
    bool escaped = false, ascii = true;
    while (true) {
        // The common run of plain 7-bit characters.
        while (m_pos < m_end && static_cast<unsigned char>(*m_pos) < 0x80 && *m_pos != '"' && *m_pos != '\\')
            ++m_pos;
        if (m_pos >= m_end) return fail();
        const char c = *m_pos;
        if (c == '"') break;
        if (c == '\\') {
            escaped = true;
            if (m_end - m_pos < 2) return fail();
            const char e = m_pos[1];
            // Stepping over both bytes keeps an escaped quote from ending the string.
            m_pos += 2;
            if (e == 'u') {
                if (m_end - m_pos < 4) return fail();
                for (int i = 0; i < 4; ++i)
                    if (hexValue(m_pos[i]) < 0) return fail();
                m_pos += 4;
            } else if (static_cast<unsigned char>(e) >= 0x80) {
                // The escaped byte stands for itself; what follows must
                // still be UTF-8 of its own.
                ascii = false;
            }
            continue;
        }
        char32_t codePoint;
        const int length = utf8Length(reinterpret_cast<const unsigned char*>(m_pos),
                                      reinterpret_cast<const unsigned char*>(m_end), &codePoint);
        if (length == 0) return fail();
        ascii = false;
        m_pos += length;
    }
    out->raw = QByteArrayView(start, m_pos - start);
    out->escaped = escaped;
    out->ascii = ascii;
    ++m_pos;  // the closing quote
    // QJsonDocument wants a byte after every string.
    return m_pos < m_end || fail();
}

bool JsonReader::readString(Text* out) {
    if (peek() != Kind::String) return fail();
    return scanString(out);
}

bool JsonReader::readNumber(double* out) {
    if (peek() != Kind::Number) return fail();
    const char* const start = m_pos;
    bool isInteger = true;
    auto digits = [&](bool fraction) {
        while (m_pos < m_end && *m_pos >= '0' && *m_pos <= '9') {
            if (fraction && *m_pos != '0') isInteger = false;
            ++m_pos;
        }
    };
    if (m_pos < m_end && *m_pos == '-') ++m_pos;
    // A leading zero stands alone: in [012] the number read is 0, and nextElement then fails on
    // the 1, where it wants a comma.
    if (m_pos < m_end && *m_pos == '0')
        ++m_pos;
    else
        digits(false);
    if (m_pos < m_end && *m_pos == '.') {
        ++m_pos;
        digits(true);
    }
    if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
        isInteger = false;
        ++m_pos;
        if (m_pos < m_end && (*m_pos == '-' || *m_pos == '+')) ++m_pos;
        digits(false);
    }
    if (m_pos >= m_end) return fail();
    // Wraps the bytes without copying. It is empty when the value began with something like x, and
    // both conversions then fail.
    const QByteArray number = QByteArray::fromRawData(start, m_pos - start);
    bool ok = false;
    if (isInteger) {
        const qlonglong n = number.toLongLong(&ok);
        if (ok) {
            *out = double(n);
            return true;
        }
    }
    // Integers beyond 64 bits arrive here too: 9223372036854775808 overflows toLongLong and is
    // read as a double.
    const double d = number.toDouble(&ok);
    if (!ok) return fail();
    *out = d;
    return true;
}

bool JsonReader::scanLiteral(const char* rest, size_t length) {
    // The extra byte demanded after the word can't be missing in a sound text, where a closing
    // bracket must still follow.
    if (size_t(m_end - m_pos) < length + 1 || std::memcmp(m_pos, rest, length) != 0) return fail();
    m_pos += length;
    return true;
}

bool JsonReader::readBool(bool* out) {
    if (peek() != Kind::Bool) return fail();
    *out = *m_pos == 't';
    return *out ? scanLiteral("true", 4) : scanLiteral("false", 5);
}

bool JsonReader::readNull() {
    if (peek() != Kind::Null) return fail();
    return scanLiteral("null", 4);
}

bool JsonReader::skipValue() {
    switch (peek()) {
        case Kind::Object: {
            if (!beginObject()) return false;
            Text key;
            while (nextMember(&key))
                if (!skipValue()) return false;
            // The loop ends both at the closing brace and on a fault, so the flag decides.
            return !m_failed;
        }
        case Kind::Array:
            if (!beginArray()) return false;
            while (nextElement())
                if (!skipValue()) return false;
            return !m_failed;
        case Kind::String: {
            Text text;
            // peek has already moved to the opening quote, which is where scanString must start.
            return scanString(&text);
        }
        case Kind::Number: {
            double d;
            return readNumber(&d);
        }
        case Kind::Bool: {
            bool b;
            return readBool(&b);
        }
        case Kind::Null: return readNull();
        case Kind::None: return false;
    }
    return false;
}
