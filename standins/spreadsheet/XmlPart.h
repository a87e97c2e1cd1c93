#pragma once

#include "Archive.h"

#include <orcus/sax_parser.hpp>

#include <new>
#include <optional>

// Reading the XML parts of a package with orcus's SAX parser, which leaves
// nesting and namespaces to its handler.
namespace standins::sheet::xml {

// The namespaces the readers tell apart; the transitional and the strict
// names of each count as one.
enum class Ns : std::uint8_t { None, Other, Main, Relationships, PackageRelationships };

inline Ns namespaceOf(std::string_view uri) {
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
        return Ns::Main;
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
        uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        return Ns::Relationships;
    if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
        return Ns::PackageRelationships;
    return Ns::Other;
}

// A handler for orcus::sax_parser that checks that the elements nest, keeps
// track of namespace prefixes, and holds an element's attributes until the
// element starts (the parser reports them first). Derived (CRTP) receives
//   void open(Ns, std::string_view name)    attributes through attributeOf()
//   void close(Ns, std::string_view name)
//   void text(std::string_view)             possibly in several pieces
// Names and unshared values point into the part and stay valid while it is
// parsed.
template <class Derived> class PartHandler {
public:
    // Told the part's size before it is parsed.
    void expect(std::size_t) {}

    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {
        m_count = 0;
        m_declares = false;
    }

    void attribute(const orcus::sax::parser_attribute& a) {
        if (m_count == m_attributes.size())
            m_attributes.emplace_back();
        Held& h = m_attributes[m_count++];
        h.prefix = a.ns;
        h.name = a.name;
        m_declares = m_declares || (a.ns.empty() ? a.name == "xmlns" : a.ns == "xmlns");
        h.copied = a.transient;
        if (a.transient)
            h.copy.assign(a.value);
        else
            h.value = a.value;
    }

    void start_element(const orcus::sax::parser_element& e) {
        if (m_open.empty() && m_rootSeen)
            throw BookError("birden çok kök öğe");
        m_rootSeen = true;
        const std::size_t depth = m_open.size() + 1;
        for (std::size_t i = 0; m_declares && i < m_count; ++i) {
            const Held& h = m_attributes[i];
            if (h.prefix.empty() && h.name == "xmlns")
                m_scopes.push_back({depth, {}, namespaceOf(h.view())});
            else if (h.prefix == "xmlns")
                m_scopes.push_back({depth, h.name, namespaceOf(h.view())});
        }
        m_declares = false;
        const Ns ns = resolve(e.ns);
        m_open.push_back({e.ns, e.name, ns});
        static_cast<Derived*>(this)->open(ns, e.name);
        m_count = 0;
    }

    void end_element(const orcus::sax::parser_element& e) {
        if (m_open.empty() || m_open.back().prefix != e.ns || m_open.back().name != e.name)
            throw BookError("kapanış etiketi açılışına uymuyor: " + qualified(e.ns, e.name));
        const Ns ns = m_open.back().ns;
        m_open.pop_back();
        while (!m_scopes.empty() && m_scopes.back().depth > m_open.size())
            m_scopes.pop_back();
        static_cast<Derived*>(this)->close(ns, e.name);
    }

    void characters(std::string_view s, bool) {
        if (!s.empty())
            static_cast<Derived*>(this)->text(s);
    }

    // After the parse: the part had one root element and closed it.
    void finish() const {
        if (!m_rootSeen)
            throw BookError("öğe yok");
        if (!m_open.empty())
            throw BookError("yarıda kesilmiş (kapanmamış öğe: " +
                            qualified(m_open.back().prefix, m_open.back().name) + ")");
    }

protected:
    // An attribute of the element that starts: by namespace and name (an
    // attribute without a prefix has no namespace).
    std::optional<std::string_view> attributeOf(Ns ns, std::string_view name) const {
        for (std::size_t i = 0; i < m_count; ++i) {
            const Held& h = m_attributes[i];
            if (h.name == name && (h.prefix.empty() ? Ns::None : resolve(h.prefix)) == ns)
                return h.view();
        }
        return std::nullopt;
    }
    std::size_t depth() const { return m_open.size(); }
    // Each attribute of the element that starts, as (prefix, name, value).
    template <class F> void forEachAttribute(F f) const {
        for (std::size_t i = 0; i < m_count; ++i)
            f(m_attributes[i].prefix, m_attributes[i].name, m_attributes[i].view());
    }

private:
    struct Held {
        std::string_view prefix;
        std::string_view name;
        std::string_view value;
        std::string copy; // the value, when the parser's own was transient
        bool copied = false;
        std::string_view view() const { return copied ? std::string_view(copy) : value; }
    };
    struct Open {
        std::string_view prefix;
        std::string_view name;
        Ns ns;
    };
    struct Scope {
        std::size_t depth;
        std::string_view prefix;
        Ns ns;
    };

    Ns resolve(std::string_view prefix) const {
        if (prefix == "xml")
            return Ns::Other;
        for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
            if (it->prefix == prefix)
                return it->ns;
        }
        return prefix.empty() ? Ns::None : Ns::Other;
    }
    static std::string qualified(std::string_view prefix, std::string_view name) {
        std::string s(prefix);
        if (!s.empty())
            s += ':';
        s += name;
        return s;
    }

    std::vector<Held> m_attributes;
    std::size_t m_count = 0;
    bool m_declares = false; // an attribute held declares a namespace
    std::vector<Open> m_open;
    std::vector<Scope> m_scopes;
    bool m_rootSeen = false;
};

// Only the nesting.
class WellFormed final : public PartHandler<WellFormed> {
public:
    void open(Ns, std::string_view) {}
    void close(Ns, std::string_view) {}
    void text(std::string_view) {}
};

// Parses an unpacked part with a handler. A NUL is no character of an XML
// document and makes the parser stop at the sentinel, so a part that holds one
// is refused before it is parsed. Raises BookError naming the part, with
// what the parser or the handler found.
template <class Handler> void parsePart(std::string_view name, PartBytes& part, Handler& handler) {
    const std::string_view text = part.text();
    if (text.find('\0') != std::string_view::npos)
        throw BookError(std::string(name) + " bölümü bozuk: NUL karakteri var");
    try {
        orcus::sax_parser<Handler> parser(part.data(), text.size(), handler);
        parser.parse();
        handler.finish();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw BookError(std::string(name) + " bölümü bozuk: " + e.what());
    }
}

} // namespace standins::sheet::xml
