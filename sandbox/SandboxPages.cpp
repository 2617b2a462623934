/*
 * Builds HTML text from plain strings, and splits a posted body into the name and value pairs that
 * listItem() can show. escape() is the step that makes text fit for HTML: document() applies it to
 * the title but inserts the body as given, while listItem() applies it to names and values.
 * Generated content is therefore escaped piece by piece first and wrapped by document() last. The
 * functions keep no state between calls.
 */
#include "sandbox/SandboxPages.h"

namespace SandboxPages {

// Works in a single pass, so the "&" of an entity it has just written is not escaped again. Text
// that is already escaped must not be passed in: "&lt;" would become "&amp;lt;". Both kinds of
// quote are replaced, so the result also fits inside a quoted attribute.
std::string escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string document(std::string_view title, std::string_view body)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html += escape(title);
    html += "</title>\n</head>\n<body>\n";
    html += body;
    html += "\n<hr>\n<p><small>Velocast sandbox: a local stand-in for the vendor's web site and "
            "for FFA link pages. Nothing here leaves this computer.</small></p>\n</body>\n</html>\n";
    return html;
}

// Paths are compared whole and with case, so "/Tour.htm" or "/tour.htm?x" finds no page. An empty
// path counts as "/".
std::optional<std::string> vendorPage(std::string_view path)
{
    if (path == "/" || path.empty()) {
        return document("Velocast", R"(<h1>Velocast</h1>
<p>Velocast announces your web site to Free For All link pages and to search engines.
Type the site's title, address, e-mail address, description and category once, press
"Submit!", and Velocast posts a short record to every FFA page of its engine database, one
page after the other, then hands the address to a submission service for 38 search engines.</p>
<ul>
<li><a href="/tour.htm">Take the tour</a></li>
<li><a href="/3_5_6.htm">What is new in version 3.5.6</a></li>
<li><a href="/submissions">Everything submitted to this sandbox</a></li>
</ul>)");
    }
    if (path == "/tour.htm") {
        return document("Velocast tour", R"(<h1>A tour of Velocast</h1>
<ol>
<li><b>Update the database.</b> The first window offers to download the list of FFA link
pages. Press "Update Database?" and wait for "all done!", then "Next".</li>
<li><b>Describe your site.</b> On the "Website Info" tab enter the title, address, e-mail
address, keywords, description and category. Contact details are optional.</li>
<li><b>Submit.</b> On the "Submit!" tab press "Submit!". The status line follows every
request; "STOP!" ends the run after the current page.</li>
<li><b>Keep your details.</b> Save them as a submission file (*.vlf) and open it next time.</li>
<li><b>Meta tags.</b> The meta tag builder turns a title, keywords and a description into
tags for your page's head.</li>
</ol>
<p>The time-out of each request and a proxy server are set in the Settings dialog.</p>)");
    }
    if (path == "/3_5_6.htm") {
        return document("Velocast 3.5.6", R"(<h1>Velocast 3.5.6</h1>
<p>You have the latest version of Velocast.</p>
<ul>
<li>The engine database is written safely: a failed download leaves the old one in place.</li>
<li>Only web addresses (http and https) are ever contacted.</li>
<li>The proxy set in the Settings dialog is the only proxy used.</li>
</ul>)");
    }
    return std::nullopt;
}

// "a=1&&b=x=y" gives (a, 1) and (b, x=y): the first field ends at 3 and the next starts at 5.
// Nothing is percent-decoded, and a single "&" stays in its field.
Fields splitBody(std::string_view body)
{
    Fields fields;
    std::size_t start = 0;
    // Because of the "<=", an empty body still gives one field with an empty name and value, and a
    // trailing "&&" adds another such field. The last field moves start to two past the size,
    // which ends the loop.
    while (start <= body.size()) {
        std::size_t end = body.find("&&", start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            fields.emplace_back(std::string(field), std::string());
        else
            fields.emplace_back(std::string(field.substr(0, equals)), std::string(field.substr(equals + 1)));
        start = end + 2;
    }
    return fields;
}

std::string listItem(const Fields &fields)
{
    std::string item = "<li>";
    bool first = true;
    for (const auto &[name, value] : fields) {
        if (!first)
            item += " &middot; ";
        first = false;
        item += "<b>" + escape(name) + "</b>";
        // An empty value drops the colon too, so a field that had no "=" in splitBody() shows as
        // its name alone.
        if (!value.empty())
            item += ": " + escape(value);
    }
    item += "</li>\n";
    return item;
}

} // namespace SandboxPages
