/*
 * Checks HTTP Authorization headers against one user name and password, in Basic or Digest form,
 * and builds the matching challenge. The nonce is drawn once per TAuth, so every Digest challenge
 * names it and every accepted response must echo it. A Digest header is split into lower-cased
 * fields. The username, realm, nonce and uri are compared, and then the MD5 response is recomputed
 * in the form that the presence of qop selects. MaskedAuthorization keeps only the scheme word of
 * a header.
 */
#include "Auth.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cctype>
#include <map>
#include <random>

namespace {

// The realm appears both in the challenge and in HA1, so a client's digest has to use it
// unchanged.
constexpr std::string_view Realm = "DVBViewer Media Server";

std::string Md5Hex(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// name=value and name="value" pairs of a Digest Authorization header, names lower-cased.
std::map<std::string, std::string> DigestFields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        // Leading blanks and commas are skipped; the name is everything up to the next "=".
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        const std::size_t equals = text.find('=', i);
        if (equals == std::string_view::npos)
            break;
        std::string name(text.substr(i, equals - i));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        i = equals + 1;
        std::string value;
        // A quoted value may hold commas, and a backslash takes the next character as it is. For
        // example, uri="/a,b", qop=auth gives uri /a,b and qop auth.
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value += text[i];
            }
            // Steps past the closing quote.
            ++i;
        } else {
            const std::size_t end = std::min(text.find(',', i), text.size());
            value = std::string(text.substr(i, end - i));
            i = end;
        }
        // A repeated name keeps its last value.
        fields[name] = value;
    }
    return fields;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" counts only when two more characters follow and both are hex digits. "%2f" becomes
        // the single byte 0x2F, while "%zz", or a "%" too near the end, stays as written.
        const int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// What the field reader makes of text written between quotes: "\\" takes the next character as it is.
std::string QuotedStringRead(const std::string& text)
{
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        read += text[i];
    }
    return read;
}

std::string RandomHex()
{
    std::random_device random;
    std::string hex;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // Four draws printed as eight hex digits each give a 32-digit nonce.
        std::snprintf(part, sizeof part, "%08x", random());
        hex += part;
    }
    return hex;
}

} // namespace

TAuth::TAuth(std::string user, std::string password, bool digest)
    : FUser(std::move(user))
    , FPassword(std::move(password))
    , FDigest(digest)
    , FNonce(RandomHex())
{
}

bool TAuth::Accepts(std::string_view method, std::string_view target, std::string_view authorization) const
{
    // When Required() is false, every request passes, whatever header it carries.
    if (!Required())
        return true;
    if (FDigest)
        return StartsWithNoCase(authorization, "Digest ")
            && AcceptsDigest(method, target, authorization.substr(7));
    if (!StartsWithNoCase(authorization, "Basic "))
        return false;
    const QByteArray given = QByteArray::fromBase64(QByteArray::fromStdString(std::string(authorization.substr(6))));
    // Basic passes only when the decoded text equals user:password exactly.
    return given.toStdString() == FUser + ":" + FPassword;
}

bool TAuth::AcceptsDigest(std::string_view method, std::string_view target, std::string_view text) const
{
    auto fields = DigestFields(text);
    // The client hashes the address as it sent it, the target. The library hands the header over
    // with its %-escapes decoded, and a decoded "\\" then reads as a quoted-string escape: the
    // target goes the same way before the two are compared.
    const std::string& uri = fields["uri"];
    if (fields["username"] != FUser || fields["realm"] != Realm || fields["nonce"] != FNonce
        || (uri != target && uri != QuotedStringRead(PercentDecoded(target))))
        return false;
    const std::string ha1 = Md5Hex(FUser + ":" + std::string(Realm) + ":" + FPassword);
    // HA2 hashes the target as received, so the client's response must be built over that same
    // text.
    const std::string ha2 = Md5Hex(std::string(method) + ":" + std::string(target));
    // Without qop the response is MD5(HA1:nonce:HA2). With qop, which this server's challenge asks
    // for, nc, cnonce and qop go between the nonce and HA2.
    const std::string expected = fields["qop"].empty()
        ? Md5Hex(ha1 + ":" + FNonce + ":" + ha2)
        : Md5Hex(ha1 + ":" + FNonce + ":" + fields["nc"] + ":" + fields["cnonce"] + ":" + fields["qop"] + ":" + ha2);
    return fields["response"] == expected;
}

std::string TAuth::Challenge() const
{
    if (FDigest)
        return "Digest realm=\"" + std::string(Realm) + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + FNonce + "\"";
    return "Basic realm=\"" + std::string(Realm) + "\"";
}

std::string MaskedAuthorization(std::string_view authorization)
{
    const std::size_t blank = authorization.find(' ');
    // Keeps the scheme word and hides the rest: "Basic abc" gives "Basic <hidden>", and text
    // without a blank comes back unchanged.
    return std::string(authorization.substr(0, blank)) + (blank == std::string_view::npos ? "" : " <hidden>");
}
