// Reference counts of saved-file records, and the table that holds them by id.
#include "tether/ImageSaveRecord.h"

#include <gtest/gtest.h>

TEST(ImageSaveRecord, TableAndRefsShareTheRecord)
{
    ImageSaveRecord* record = new ImageSaveRecord("/d/SHOT0001.JPG", "00000001.JPG", 10, false);
    int id = 0;
    {
        ImageSaveRecordTable table;
        id = table.Register(record);
        const int next = table.Register(new ImageSaveRecord("/d/SHOT0002.RQX", "00000002.RQX", 20, true));
        EXPECT_EQ(next, id + 1);
        EXPECT_EQ(table.Count(), 2u);
        EXPECT_EQ(table.Find(id), record);
        EXPECT_EQ(table.Find(id + 100), nullptr);
        {
            ImageSaveRecordRef ref(id, table.Find(id));
            table.Remove(id);
            EXPECT_EQ(table.Count(), 1u);
            EXPECT_EQ(ref.record()->savedPath, "/d/SHOT0001.JPG");  // still held by the ref and by us
        }
        table.Find(next)->Release();  // the creator's reference; the table keeps its own until it goes
    }
    EXPECT_EQ(record->Release(), 0);  // the creator's reference was the last
}
