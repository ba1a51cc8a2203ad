#pragma once
// What the converters need installed around them, as the studio installs it at start-up: the
// text editor core's find engine and message queue, and the engine's tag scanner and value
// quoting.
//
//     class MyTest : public converters_test::ConverterTest {};

#include <gtest/gtest.h>

#include "engine/tag_iterator.h"
#include "model/engine_seams.h"
#include "studio/texteditor/core/conversion_setup.h"

namespace converters_test {

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallConversionServices();
        previousFinder_ = SetMetaTagFinder(&HasMetaTag);
        previousQuoter_ = SetTagValueQuoter(&QuoteTagValue);
    }
    void TearDown() override {
        SetMetaTagFinder(previousFinder_);
        SetTagValueQuoter(previousQuoter_);
    }

private:
    MetaTagFinder previousFinder_ = nullptr;
    TagValueQuoter previousQuoter_ = nullptr;
};

}  // namespace converters_test
