#include <gtest/gtest.h>

#include <cstring>

#include "engine/reading/logentry.h"

TEST(LogEntry, CopyKeepsItsOwnDateAndEventsAfterTheSourceIsCleared) {
  char line[] = "10.0.0.1 /index.html";
  LogEntry source;
  line[8] = '\0';
  source.client = line;
  source.url = line + 9;
  std::snprintf(source.date_buffer, sizeof(source.date_buffer), "%s", "06/26/2003");
  source.date = source.date_buffer;
  source.bytes = 5000000000LL;  // byte counts hold more than 32 bits
  source.events = {1, 10, 2, 20, 0};
  source.line_number = 7;

  LogEntry target;
  EXPECT_EQ(CopyLogEntry(&target, &source), &target);
  ClearLogEntry(&source);

  EXPECT_STREQ(target.date, "06/26/2003");
  EXPECT_EQ(target.date, target.date_buffer);
  EXPECT_EQ(target.events, (std::vector<int32_t>{1, 10, 2, 20, 0}));
  EXPECT_EQ(target.client, line);  // texts still point into the shared line
  EXPECT_EQ(target.url, line + 9);
  EXPECT_EQ(target.bytes, 5000000000LL);
  EXPECT_EQ(target.line_number, 7);

  EXPECT_EQ(source.date, nullptr);
  EXPECT_EQ(source.client, nullptr);
  EXPECT_EQ(source.date_buffer[0], '\0');
  EXPECT_EQ(source.bytes, 0);
  EXPECT_EQ(source.line_number, 0);
}

TEST(LogEntry, ClearKeepsTheEventStorage) {
  LogEntry entry;
  entry.events.assign(1000, 3);
  const size_t capacity = entry.events.capacity();
  entry.rate = 9;
  entry.hit_time = 12345;
  ClearLogEntry(&entry);
  EXPECT_TRUE(entry.events.empty());
  EXPECT_EQ(entry.events.capacity(), capacity);
  EXPECT_EQ(entry.rate, 0);
  EXPECT_EQ(entry.hit_time, 0);
}
