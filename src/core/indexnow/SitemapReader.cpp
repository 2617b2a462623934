#include "core/indexnow/SitemapReader.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/net/GzipBody.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

const QString SitemapNamespace = QStringLiteral("http://www.sitemaps.org/schemas/sitemap/0.9");

// Elements of the sitemap namespace, or of none, as hand-written sitemaps often leave it
// out; <image:loc> and other extensions inside an entry are never taken for its address.
bool isSitemapElement(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.name() == name && (xml.namespaceUri() == SitemapNamespace || xml.namespaceUri().isEmpty());
}

class Parser
{
public:
    // Read through a device, a few kilobytes at a time: given the whole document at once, the
    // reader would first turn all of it into one text of twice its size.
    explicit Parser(const QByteArray &document)
    {
        m_document.setData(document);
        m_document.open(QIODevice::ReadOnly);
        m_xml.setDevice(&m_document);
    }

    SitemapReader run()
    {
        if (!readRoot())
            return finish();
        const QLatin1String entry(m_result.kind == SitemapReader::Kind::UrlSet ? "url" : "sitemap");
        while (m_xml.readNextStartElement()) {
            if (isSitemapElement(m_xml, entry))
                readEntry();
            else
                m_xml.skipCurrentElement();
        }
        return finish();
    }

private:
    bool readRoot()
    {
        // A sitemap needs no document type, and one could declare entities that expand into
        // huge texts; QXmlStreamReader never loads external entities, and documents with a
        // DTD are refused outright.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isDTD()) {
                m_xml.raiseError(QStringLiteral("a sitemap must not declare a document type"));
                return false;
            }
            if (m_xml.isStartElement())
                break;
        }
        if (m_xml.hasError() || !m_xml.isStartElement())
            return false;
        if (isSitemapElement(m_xml, QLatin1String("urlset")))
            m_result.kind = SitemapReader::Kind::UrlSet;
        else if (isSitemapElement(m_xml, QLatin1String("sitemapindex")))
            m_result.kind = SitemapReader::Kind::SitemapIndex;
        else
            m_xml.raiseError(QStringLiteral("the document is neither a sitemap nor a sitemap index"));
        return !m_xml.hasError();
    }

    void readEntry()
    {
        QString location;
        QString lastModified;
        int locations = 0;
        bool odd = false;
        while (m_xml.readNextStartElement()) {
            if (isSitemapElement(m_xml, QLatin1String("loc"))) {
                ++locations;
                odd = !readText(location) || odd;
            } else if (isSitemapElement(m_xml, QLatin1String("lastmod"))) {
                // A lastmod that holds elements is no date; the entry counts as undated.
                if (!readText(lastModified))
                    lastModified.clear();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            return;
        if (odd || locations != 1 || !IndexNowAddress::check(location).isUsable()) {
            ++m_result.skippedEntries;
            return;
        }
        if (m_result.locations.size() >= SitemapReader::MaximumEntries) {
            ++m_result.entriesOverLimit;
            return;
        }
        m_result.locations.append(location);
        m_result.lastModified.append(lastModified);
    }

    // The text of the current element; false when it holds elements, which no address does.
    bool readText(QString &text)
    {
        text.clear();
        bool plain = true;
        while (m_xml.readNext() != QXmlStreamReader::EndElement && !m_xml.hasError()) {
            if (m_xml.isCharacters())
                text += m_xml.text();
            else if (m_xml.isStartElement()) {
                plain = false;
                m_xml.skipCurrentElement();
            }
        }
        text = text.trimmed();
        return plain;
    }

    SitemapReader finish()
    {
        if (m_xml.hasError())
            m_result.error = QStringLiteral("The sitemap cannot be read past line %1: %2.")
                                 .arg(m_xml.lineNumber())
                                 .arg(m_xml.errorString());
        return std::move(m_result);
    }

    QBuffer m_document;
    QXmlStreamReader m_xml;
    SitemapReader m_result;
};

} // namespace

SitemapReader SitemapReader::read(const QByteArray &body)
{
    const auto failure = [](const QString &why) {
        SitemapReader failed;
        failed.error = why;
        return failed;
    };
    if (!GzipBody::isCompressed(body)) {
        if (body.size() > MaximumBytes)
            return failure(QStringLiteral("The sitemap is larger than %1 bytes.").arg(MaximumBytes));
        return Parser(body).run();
    }
    const GzipBody::Result plain = GzipBody::decompress(body, MaximumBytes);
    if (!plain.error.isEmpty())
        return failure(QStringLiteral("The compressed sitemap cannot be read: %1.").arg(plain.error));
    return Parser(plain.data).run();
}
