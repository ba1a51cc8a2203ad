/*
 * Checks the text form of object pointers: 16 hex digits going out, and a pointer coming back only
 * while the object is in a table of live objects. Formatting does not enter an object in that
 * table, so its text can be read back only between RegisterLiveObject and UnregisterLiveObject.
 * The last test works on the table from several threads at once.
 */
#include "engine/object_pointer_text.h"
#include "support/text_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::test::Str;

TEST(ObjectPointerText, IsSixteenHexDigitsForEveryPointer) {
    CText text;
    FormatObjectPointerText(nullptr, &text);
    EXPECT_EQ(Str(text), "0000000000000000") << "never \"(nil)\"";
    FormatObjectPointerText(reinterpret_cast<void*>(uintptr_t{0xABCDEF12}), &text);
    EXPECT_EQ(Str(text), "00000000ABCDEF12");
    int object = 0;
    FormatObjectPointerText(&object, &text);
    EXPECT_EQ(text.GetCharCount(), kObjectPointerTextLength);
}

TEST(ObjectPointerText, ReadsBackOnlyLiveObjects) {
    auto object = std::make_unique<int>(42);
    CText text;
    FormatObjectPointerText(object.get(), &text);
    EXPECT_EQ(ParseObjectPointerText(text), nullptr) << "not handed out yet";

    RegisterLiveObject(object.get());
    EXPECT_EQ(ParseObjectPointerText(text), object.get());
    // Reading takes lowercase digits too, although formatting writes capitals.
    CText lower(text);
    lower.MakeLower();
    EXPECT_EQ(ParseObjectPointerText(lower), object.get());

    UnregisterLiveObject(object.get());
    EXPECT_EQ(ParseObjectPointerText(text), nullptr) << "a stale reference reads as null";
}

TEST(ObjectPointerText, RefusesMalformedTexts) {
    auto object = std::make_unique<int>(1);
    // The object is live, so the altered texts below are refused for their form and not for a
    // missing registration. Several of them keep the length of 16, which a length check alone
    // would let through.
    RegisterLiveObject(object.get());
    CText good;
    FormatObjectPointerText(object.get(), &good);
    const std::string digits = Str(good);
    const std::string cases[] = {
        "",
        "(nil)",
        "0x" + digits.substr(2),
        digits.substr(1),
        digits + "0",
        " " + digits.substr(1),
        digits.substr(0, 15) + "g",
        "0000000000000000",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(ParseObjectPointerText(text.data(), static_cast<uint32_t>(text.size())), nullptr)
            << text;
    }
    EXPECT_EQ(ParseObjectPointerText(nullptr, 16), nullptr);
    UnregisterLiveObject(object.get());
}

TEST(ObjectPointerText, TableIsSafeAcrossThreads) {
    std::vector<std::unique_ptr<int>> objects;
    for (int i = 0; i < 64; ++i) {
        objects.push_back(std::make_unique<int>(i));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&objects, t] {
            for (int round = 0; round < 200; ++round) {
                // Each thread takes every fourth object, so no thread unregisters what another is
                // about to read, and only the table is shared.
                for (int i = t; i < 64; i += 4) {
                    RegisterLiveObject(objects[i].get());
                    CText text;
                    FormatObjectPointerText(objects[i].get(), &text);
                    EXPECT_EQ(ParseObjectPointerText(text), objects[i].get());
                    UnregisterLiveObject(objects[i].get());
                }
            }
        });
    }
    // The threads hold a reference to the objects vector, so they must end before it is checked
    // and destroyed.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& object : objects) {
        EXPECT_FALSE(IsLiveObject(object.get()));
    }
}

}  // namespace
