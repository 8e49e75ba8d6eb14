// SPDX-License-Identifier: MIT
#include "host/cli/json_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(JsonText, NestsSeparatesAndEscapes) {
  veltris_cli::JsonText json;
  json.beginObject().key("a").string("say \"hi\"\\\n\x01").key("list").beginArray();
  json.number(1).number(0.1f).number(std::nanf("")).boolean(false).beginObject().endObject();
  json.endArray().key("\xe9").string("").endObject();
  EXPECT_EQ(json.text(),
            "{\"a\":\"say \\\"hi\\\"\\\\\\u000a\\u0001\",\"list\":[1,0.100000001,null,false,{}],\"\\u00e9\":\"\"}");
}

}  // namespace
