#pragma once

#include <string>
#include <string_view>

// HTTP authentication as the media server demands it: Basic, or Digest (MD5, qop "auth").
class TAuth {
public:
    TAuth() = default;
    TAuth(std::string user, std::string password, bool digest);

    bool Required() const { return !FUser.empty(); }
    bool Accepts(std::string_view method, std::string_view target, std::string_view authorization) const;
    // The WWW-Authenticate value of the 401 reply.
    std::string Challenge() const;

private:
    bool AcceptsDigest(std::string_view method, std::string_view target, std::string_view fields) const;

    std::string FUser;
    std::string FPassword;
    bool FDigest = false;
    std::string FNonce;
};

// The Authorization header as the log shows it: the scheme only, never the credentials.
std::string MaskedAuthorization(std::string_view authorization);
