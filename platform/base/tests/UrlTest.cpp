#include "platform/base/Url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/PercentEncoding.h"

using platform::percentDecode;
using platform::percentDecodeBytes;
using platform::percentEncode;
using platform::percentEncodeComponent;
using platform::Url;
using platform::UrlCharacterSet;
using ::testing::ElementsAre;

TEST(Url, RefusesTextNoUrlMayHoldRaw) {
    const char* bad[] = {
        "",
        "http://example.com/a b",         // space
        " http://example.com/",           // leading space
        "http://example.com/\t",          // control character
        "http://example.com/%",           // truncated escape
        "http://example.com/%4",          // truncated escape
        "http://example.com/%zz",         // not hex
        "http://example.com/?q=%g1",      // bad escape in the query
        "http://example.com/#a#b",        // second '#'
        "http://example.com/\"quoted\"",  // quote
        "http://example.com/<tag>",
        "http://example.com/a|b",
        "http://example.com/{x}",
        "http://example.com/a\\b",
        "http://example.com/caf\xc3\xa9",  // non-ASCII must be escaped
        "http://example.com/?a[]=1",       // brackets outside a host
        "http://[::1/",                    // unclosed IPv6 literal
        "http://[example]/",               // brackets around a name
        "http://example.com:80a/",         // port not numeric
        "http://example.com:65536/",       // port out of range
        "http://[::1]x/",                  // junk after the IPv6 literal
    };
    for (const char* text : bad) EXPECT_FALSE(Url::parse(text).has_value()) << text;
}

TEST(Url, Components) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<int> port;
        const char* rawPath;
        const char* path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    const Case cases[] = {
        {"http://example.com", "http", "example.com", {}, "", "", {}, {}},
        {"http://example.com/", "http", "example.com", {}, "/", "/", {}, {}},
        {"https://example.com:8443/a/b/?x=1#top", "https", "example.com", 8443, "/a/b/", "/a/b",
         "x=1", "top"},
        {"http://example.com/?", "http", "example.com", {}, "/", "/", "", {}},
        {"http://example.com/#", "http", "example.com", {}, "/", "/", {}, ""},
        {"http://example.com:/p", "http", "example.com", {}, "/p", "/p", {}, {}},
        {"http://[::1]:8080/x", "http", "::1", 8080, "/x", "/x", {}, {}},
        {"http://[2001:db8::7]/", "http", "2001:db8::7", {}, "/", "/", {}, {}},
        {"http://127.0.0.1:0/", "http", "127.0.0.1", 0, "/", "/", {}, {}},
        {"http://h/a%20b/c%2Fd", "http", "h", {}, "/a%20b/c%2Fd", "/a b/c/d", {}, {}},
        {"file:///tmp/x.txt", "file", "", {}, "/tmp/x.txt", "/tmp/x.txt", {}, {}},
        {"gmsg://ads.example.com/loadAdURL?url=a%26b",
         "gmsg",
         "ads.example.com",
         {},
         "/loadAdURL",
         "/loadAdURL",
         "url=a%26b",
         {}},
        {"a/b?c", "", "", {}, "a/b", "a/b", "c", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->rawPath(), c.rawPath);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(Url, UserInfo) {
    auto url = Url::parse("ftp://jo%40e:p%3Ass@files.example.com:21/pub");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user(), "jo@e");
    EXPECT_EQ(url->password(), "p:ss");
    EXPECT_EQ(url->host(), "files.example.com");
    EXPECT_EQ(url->port(), 21);
    auto noPassword = Url::parse("http://user@h/");
    EXPECT_EQ(noPassword->user(), "user");
    EXPECT_EQ(noPassword->password(), std::nullopt);
    EXPECT_EQ(Url::parse("http://h/")->user(), std::nullopt);
    auto v6 = Url::parse("http://me:pw@[fe80::1]:8080/p");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->user(), "me");
    EXPECT_EQ(v6->password(), "pw");
    EXPECT_EQ(v6->host(), "fe80::1");
    EXPECT_EQ(v6->port(), 8080);
    EXPECT_FALSE(Url::parse("http://me[1]@h/"));
}

TEST(Url, PathComponentsAndLastComponent) {
    auto url = Url::parse("http://h/a//b%20c/d.tar.gz/");
    EXPECT_THAT(url->pathComponents(), ElementsAre("/", "a", "b c", "d.tar.gz"));
    EXPECT_EQ(url->lastPathComponent(), "d.tar.gz");
    EXPECT_EQ(url->pathExtension(), "gz");
    EXPECT_EQ(Url::parse("http://h/")->lastPathComponent(), "/");
    EXPECT_EQ(Url::parse("http://h")->lastPathComponent(), "");
    EXPECT_TRUE(Url::parse("http://h")->pathComponents().empty());
    // An escape that decodes to something other than UTF-8 is not passed on as text.
    auto bad = Url::parse("http://h/ok/%FF");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->path(), "");
    EXPECT_TRUE(bad->pathComponents().empty());
    auto nul = Url::parse("file:///safe/evil%00.png");
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->path(), "");
    EXPECT_TRUE(nul->pathComponents().empty());
}

TEST(Url, OpaqueUrls) {
    auto mail = Url::parse("mailto:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->isOpaque());
    EXPECT_EQ(mail->scheme(), "mailto");
    EXPECT_EQ(mail->host(), "");
    EXPECT_EQ(mail->path(), "");
    EXPECT_EQ(mail->resourceSpecifier(), "someone@example.com");
    EXPECT_FALSE(Url::parse("http://h/x")->isOpaque());
}

TEST(Url, QueryItems) {
    auto url = Url::parse("http://h/?a=1&b=x%20y&flag&c=%E2%82%AC&bad=%FF&&plus=a+b");
    EXPECT_THAT(url->queryItems(),
                ElementsAre(std::pair<std::string, std::string>{"a", "1"},
                            std::pair<std::string, std::string>{"b", "x y"},
                            std::pair<std::string, std::string>{"flag", ""},
                            std::pair<std::string, std::string>{"c", "\xe2\x82\xac"},
                            std::pair<std::string, std::string>{"plus", "a+b"}));
    EXPECT_EQ(url->queryValue("b"), "x y");
    EXPECT_EQ(url->queryValue("bad"), std::nullopt);
}

// RFC 3986, section 5.4.
TEST(Url, RelativeResolution) {
    const auto base = Url::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // abnormal examples
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [ref, expected] : cases) {
        auto resolved = base->resolve(ref);
        ASSERT_TRUE(resolved.has_value()) << ref;
        EXPECT_EQ(resolved->absoluteString(), expected) << ref;
    }
    EXPECT_EQ(base->resolve("#frag")->fragment(), "frag");
    EXPECT_FALSE(base->resolve("g h").has_value());
    // A base with an empty path gets a root before the merged segment.
    EXPECT_EQ(Url::parse("http://h")->resolve("x")->absoluteString(), "http://h/x");
}

TEST(Url, AResolvedUrlReadsBackAsTheSameAddress) {
    // Dot segments removed in front of "//" or a colon must not turn into a host or a scheme
    // when the text is read again.
    auto hostLike = Url::parse("http://h/")->resolve("http:/a/..//evil.example/p");
    ASSERT_TRUE(hostLike);
    EXPECT_EQ(hostLike->host(), "");
    auto again = Url::parse(hostLike->absoluteString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->host(), "");
    EXPECT_EQ(again->path(), hostLike->path());

    auto relative = Url::parse("y");
    ASSERT_TRUE(relative);
    auto schemeLike = relative->resolve("./evil:z");
    ASSERT_TRUE(schemeLike);
    auto reread = Url::parse(schemeLike->absoluteString());
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->hasScheme()) << schemeLike->absoluteString();

    // Climbing out of a relative base leaves nothing, which is no URL.
    EXPECT_FALSE(Url::parse("ht*;p?q")->resolve("../../../.."));
}

TEST(Url, FileUrlsAndAppending) {
    Url f = Url::fileUrl("/tmp/a dir/n\xc3\xa9.png");
    EXPECT_EQ(f.absoluteString(), "file:///tmp/a%20dir/n%C3%A9.png");
    EXPECT_TRUE(f.isFileUrl());
    EXPECT_EQ(f.path(), "/tmp/a dir/n\xc3\xa9.png");
    Url base = *Url::parse("http://h/api?x=1#f");
    EXPECT_EQ(base.appendingPathComponent("a/b c").absoluteString(), "http://h/api/a%2Fb%20c");
    EXPECT_EQ(base.withoutFragment().absoluteString(), "http://h/api?x=1");
}

TEST(PercentEncoding, EncodeAndDecode) {
    EXPECT_EQ(percentEncodeComponent("a b&c=d/\xc3\xa9~"), "a%20b%26c%3Dd%2F%C3%A9~");
    EXPECT_EQ(percentEncode("a b/c?d", UrlCharacterSet::pathAllowed()), "a%20b/c%3Fd");
    EXPECT_EQ(percentEncode("a b/c?d", UrlCharacterSet::queryAllowed()), "a%20b/c?d");
    EXPECT_EQ(percentDecode("a%20b%2fc"), "a b/c");
    EXPECT_EQ(percentDecode("a+b", true), "a b");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    EXPECT_EQ(percentDecode("%E2%82%AC"), "\xe2\x82\xac");
    // Failure, never garbage.
    EXPECT_EQ(percentDecode("%"), std::nullopt);
    EXPECT_EQ(percentDecode("abc%2"), std::nullopt);
    EXPECT_EQ(percentDecode("%G0"), std::nullopt);
    EXPECT_EQ(percentDecode("%FF"), std::nullopt);
    EXPECT_EQ(percentDecode("%C3"), std::nullopt);
    EXPECT_EQ(percentDecodeBytes("%FF"), std::string("\xff"));
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(percentDecodeBytes(percentEncodeComponent(all)), all);
}
