#include "transform/quality.h"

#include <gtest/gtest.h>

#include "transform/media_type_functions.h"

TEST(QualityToQualityFactor, MapsPercentagesByTheDoubleRule) {
  struct Case {
    UINT32 quality;
    int factor;
  };
  // 50 gives 129: 2.53 x 50 is just below 126.5 in doubles.
  const Case cases[] = {{0, 255}, {1, 252}, {50, 129}, {85, 40}, {90, 27}, {99, 5}, {100, 2}};
  for (const Case &c : cases) EXPECT_EQ(c.factor, QualityToQualityFactor(c.quality)) << "quality " << c.quality;
}

TEST(QualityToQualityFactor, FallsStrictlyAsQualityRises) {
  for (UINT32 quality = 1; quality <= 100; ++quality)
    EXPECT_LT(QualityToQualityFactor(quality), QualityToQualityFactor(quality - 1)) << "quality " << quality;
}

TEST(QualityToQualityFactor, RefusesAboveHundredComparedUnsigned) {
  EXPECT_EQ(-1, QualityToQualityFactor(101));
  EXPECT_EQ(-1, QualityToQualityFactor(0x80000000u));
  EXPECT_EQ(-1, QualityToQualityFactor(0xFFFFFFFFu));
}

TEST(FormatCodeForSampling, GivesTheCodecFormatOfEachMode) {
  EXPECT_EQ(10, FormatCodeForSampling(0));
  EXPECT_EQ(23, FormatCodeForSampling(1));
  EXPECT_EQ(21, FormatCodeForSampling(2));
  EXPECT_EQ(10, FormatCodeForSampling(3));
}
