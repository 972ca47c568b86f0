/*
 * Checks which camera values count as filming, and when a refused read counts as a movie-mode
 * error. The first flag of IsMovieModeValue chooses between two sets of values, so 8 counts only
 * without it and 0x103 only with it.
 */
#include "tether/MovieMode.h"

#include <gtest/gtest.h>

TEST(MovieMode, ModeAndDriveModeValues)
{
    for (long mode : {0x101L, 0x103L, 0x108L, 0x161L})
        EXPECT_TRUE(IsMovieModeValue(true, mode)) << mode;
    for (long mode : {0x100L, 0x109L, 0x160L, 8L, 1L})
        EXPECT_FALSE(IsMovieModeValue(true, mode)) << mode;
    EXPECT_TRUE(IsMovieModeValue(false, 8));
    EXPECT_FALSE(IsMovieModeValue(false, 0x103));
}

// All three conditions must hold together: each false case changes just one argument of the true
// one.
TEST(MovieMode, RefusedReadOnErrorAnalysisModels)
{
    EXPECT_TRUE(IsMovieModeError(true, true, 0x1016));
    EXPECT_FALSE(IsMovieModeError(false, true, 0x1016));
    EXPECT_FALSE(IsMovieModeError(true, false, 0x1016));
    EXPECT_FALSE(IsMovieModeError(true, true, 0x1006));
}
