#pragma once
// A publist answer of `issues` issues (dates spread over 25 years, one in 500
// a showcase issue) and 20 categories sharing them out, for the catalogue
// benchmarks.
#include <QByteArray>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <QLatin1Char>
#include <QString>

inline QByteArray generatePublist(int issues) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<publist>\n";
    xml.reserve(qsizetype(issues) * 420);
    for (int i = 1; i <= issues; ++i) {
        const QString date = QStringLiteral("%1-%2-%3 06:00:00")
                                 .arg(2000 + i % 25)
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        xml += QStringLiteral("<publication id=\"%1\" name=\"Kelbrin Tagblatt %1\" description=\"Daily edition number %1\" "
                              "url=\"http://cdn.example/content/00000000-0000-4000-8000-%2/00000000-0000-4000-8000-%2.zip\" "
                              "issue_tag=\"Mon\" is_showcase=\"%3\" date=\"%4\" keywords=\"daily news sport\" "
                              "periodical_id=\"kelbrin-daily\" edition_id=\"e%1\" issue_id=\"i%1\"/>\n")
                   .arg(i)
                   .arg(i, 12, 10, QLatin1Char('0'))
                   .arg(i % 500 == 0 ? 1 : 0)
                   .arg(date)
                   .toUtf8();
    }
    for (int c = 0; c < 20; ++c) {
        xml += QStringLiteral("<category id=\"%1\" name=\"Category %2\" display_type=\"date\">")
                   .arg(issues + 1 + c)
                   .arg(c)
                   .toUtf8();
        for (int i = 1 + c; i <= issues; i += 20) xml += QStringLiteral("<entity id=\"%1\"/>").arg(i).toUtf8();
        xml += "</category>\n";
    }
    xml += "</publist>\n";
    return xml;
}

// The baseline the catalogue benchmarks compare against: one plain streaming
// pass over the publist that touches every element and attribute.
inline void scanPublistXml(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    qsizetype elements = 0, attributeChars = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            ++elements;
            for (const QXmlStreamAttribute& a : reader.attributes()) attributeChars += a.value().size();
        }
    }
    benchmark::DoNotOptimize(elements);
    benchmark::DoNotOptimize(attributeChars);
}
