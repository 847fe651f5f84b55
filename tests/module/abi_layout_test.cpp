// The host finds every operation by its slot in the table of virtual functions, so the slot
// of each operation is part of the contract. Under the Itanium C++ ABI (GCC and Clang on
// Linux) a pointer to a virtual member function holds 1 + the slot's byte offset; a virtual
// destructor takes two slots (complete and deleting).
#include <gtest/gtest.h>

#include <cstring>

#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_stream.h"

namespace {
template <typename Member>
long slotOf(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual member";
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}
}  // namespace

TEST(AbiLayout, StreamSlots)
{
    EXPECT_EQ(slotOf(&NeloStream::hostOperation1), 0);
    EXPECT_EQ(slotOf(&NeloStream::hostOperation6), 5);
    EXPECT_EQ(slotOf(&NeloStream::open), 6);
    EXPECT_EQ(slotOf(&NeloStream::resume), 7);
    EXPECT_EQ(slotOf(&NeloStream::read), 8);
    EXPECT_EQ(slotOf(&NeloStream::hostOperation7), 9);
    EXPECT_EQ(slotOf(&NeloStream::seek), 10);
    EXPECT_EQ(slotOf(&NeloStream::suspend), 11);
    EXPECT_EQ(slotOf(&NeloStream::close), 12);
}

TEST(AbiLayout, AnalyzerSlots)
{
    // Slots 0 and 1: the virtual destructor.
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::identify), 2);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::createReader), 3);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation3), 4);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::formatName), 5);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation5), 6);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::description), 7);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::extensions), 8);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::copyright), 9);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation9), 10);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation10), 11);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation11), 12);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation12), 13);
    EXPECT_EQ(slotOf(&NeloFileAnalyzer::analyzerOperation13), 14);
}

TEST(AbiLayout, ReaderSlots)
{
    EXPECT_EQ(slotOf(&NeloFileReader::open), 2);
    EXPECT_EQ(slotOf(&NeloFileReader::close), 3);
    EXPECT_EQ(slotOf(&NeloFileReader::resume), 4);
    EXPECT_EQ(slotOf(&NeloFileReader::suspend), 5);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation5), 6);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation6), 7);
    EXPECT_EQ(slotOf(&NeloFileReader::advance), 8);
    EXPECT_EQ(slotOf(&NeloFileReader::readRow), 9);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation9), 10);
    EXPECT_EQ(slotOf(&NeloFileReader::getAttribute), 11);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation11), 12);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation12), 13);
    EXPECT_EQ(slotOf(&NeloFileReader::setAttribute), 14);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation14), 15);
    EXPECT_EQ(slotOf(&NeloFileReader::readerOperation15), 16);
}

TEST(AbiLayout, ValueTypes)
{
    EXPECT_EQ(sizeof(NeloInt32Pair), 8u);
    EXPECT_EQ(sizeof(uintptr_t), sizeof(void*));
}
