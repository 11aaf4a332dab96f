#include "api/json.h"

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

bj::object obj(const char *text)
{
    return json::parseObject(QByteArray(text));
}

} // namespace

TEST(JsonReaders, MissingAndNullGiveDefaultsAndOtherKindsFail)
{
    const bj::object o = obj(R"({"s":"x","n":null,"i":12,"r":12.0,"b":true,"id":52,"t":"12"})");
    EXPECT_EQ(json::optString(o, "s"), QStringLiteral("x"));
    EXPECT_EQ(json::optString(o, "n"), std::nullopt);
    EXPECT_EQ(json::optString(o, "absent"), std::nullopt);
    EXPECT_THROW(json::optString(o, "i"), json::JsonTypeError);
    EXPECT_EQ(json::intOr(o, "i"), 12);
    EXPECT_THROW(json::intOr(o, "r"), json::JsonTypeError) << "an integer given as 12.0 is unreadable";
    EXPECT_THROW(json::intOr(o, "t"), json::JsonTypeError);
    EXPECT_EQ(json::optTruncatedInt(o, "r"), 12);
    EXPECT_EQ(json::optNumber(o, "i"), 12.0);
    EXPECT_TRUE(json::boolOr(o, "b"));
    EXPECT_THROW(json::boolOr(o, "s"), json::JsonTypeError);
    EXPECT_EQ(json::optId(o, "id"), QStringLiteral("52")) << "identifiers may arrive as numbers";
    EXPECT_THROW(json::optId(o, "r"), json::JsonTypeError);
}

TEST(JsonReaders, ListsSkipNonObjectElements)
{
    const bj::object o = obj(R"({"items":[{"a":1},3,"x",null,{"a":2}],"names":["a","b"],"bad":["a",1]})");
    EXPECT_EQ(json::objectList(o, "items").size(), 2u);
    EXPECT_EQ(json::stringList(o, "names"), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_THROW(json::stringList(o, "bad"), json::JsonTypeError);
    EXPECT_TRUE(json::objectList(o, "absent").empty());
}

TEST(JsonReaders, TolerantHelpers)
{
    const bj::value flags = bj::parse(R"({"on":true,"text":"true","one":1})");
    EXPECT_TRUE(json::flagOn(&flags, "on"));
    EXPECT_FALSE(json::flagOn(&flags, "text"));
    EXPECT_FALSE(json::flagOn(&flags, "one"));
    const bj::value list = bj::parse("[true]");
    EXPECT_FALSE(json::flagOn(&list, "on"));

    const bj::value date = bj::parse(R"("2024-05-01T10:20:30.123456Z")");
    ASSERT_TRUE(json::jsonDate(&date).has_value());
    EXPECT_EQ(json::jsonDate(&date)->toUTC().time().msec(), 123);
    const bj::value notDate = bj::parse(R"("yesterday")");
    EXPECT_EQ(json::jsonDate(&notDate), std::nullopt);
    const bj::value number = bj::parse("5");
    EXPECT_EQ(json::jsonDate(&number), std::nullopt);

    const bj::value real = bj::parse(R"("3.5")");
    EXPECT_EQ(json::jsonDouble(&real), 3.5);
    const bj::value word = bj::parse(R"("deep")");
    EXPECT_THROW(json::jsonDouble(&word), json::JsonTypeError);
    EXPECT_EQ(json::jsonDouble(nullptr), std::nullopt);

    EXPECT_EQ(json::jsonDetail(R"({"detail":"MFA required"})"), QStringLiteral("MFA required"));
    EXPECT_EQ(json::jsonDetail(R"({"detail":{"code":"x"}})"), QStringLiteral(R"({"code":"x"})"));
    EXPECT_EQ(json::jsonDetail("not json"), QString());
    EXPECT_EQ(json::jsonDetail(R"(["detail"])"), QString());
}
