/*
 * Exercises the day log through both worker classes inside a throwaway working directory. writeLog
 * builds its path from the current directory and takes its time from the installed clock, so the
 * fixture redirects both, and each test then compares the files left under log/ with exact text.
 * The scripted clock makes dates and milliseconds predictable, including the step over midnight.
 * The last two tests put something other than a regular file at the day's name and check that it
 * is left as it was.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "scripted_clock.h"

class DayLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // One-digit month, day, hour and millisecond values make missing zero padding show up in the
    // expected text.
    clock.setNow(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 7)));
  }
  // Leaves the temporary directory before the members are destroyed, since QTemporaryDir then
  // deletes it.
  void TearDown() override { QDir::setCurrent(previous); }
  // A missing file reads as empty, so a comparison with expected text fails in either case.
  QByteArray read(const QString& name) {
    QFile f(dir.path() + "/log/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString previous;
  ScriptedClock clock;
};

TEST_F(DayLog, TimeTextHasThreeDigitMilliseconds) {
  EXPECT_EQ(biz_CMDSWork::get_current_DateTimeStr(), "2026-03-07 09:05:04 007");
  clock.setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
  EXPECT_EQ(biz_CMDWork_web::get_current_DateTimeStr(), "2026-12-31 23:59:59 999");
}

TEST_F(DayLog, EmptyTextWritesNothing) {
  biz_CMDSWork::writeLog(QString());
  biz_CMDSWork::writeLog("");
  EXPECT_FALSE(QDir(dir.path() + "/log").exists());
}

TEST_F(DayLog, TwoLinesOnOneDayGoToOneFile) {
  biz_CMDSWork::writeLog("send 74 01");
  clock.setNow(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59, 120)));
  // The path depends on directory and date alone, so the other class appends to the same file.
  biz_CMDWork_web::writeLog("reply f1 16");
  EXPECT_EQ(read("20260307.log"), "[2026-03-07 09:05:04 007]send 74 01\n[2026-03-07 23:59:59 120]reply f1 16\n");
  EXPECT_EQ(QDir(dir.path() + "/log").entryList(QDir::Files), QStringList{"20260307.log"});
}

TEST_F(DayLog, NextDayStartsANewFile) {
  biz_CMDSWork::writeLog("a");
  clock.setNow(QDateTime(QDate(2026, 3, 8), QTime(0, 0, 0, 1)));
  biz_CMDSWork::writeLog("b");
  EXPECT_EQ(read("20260307.log"), "[2026-03-07 09:05:04 007]a\n");
  EXPECT_EQ(read("20260308.log"), "[2026-03-08 00:00:00 001]b\n");
}

TEST_F(DayLog, FileThatCannotBeOpenedIsSkipped) {
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/log/20260307.log"));  // a folder in the file's place
  biz_CMDSWork::writeLog("lost");
  biz_CMDSWork::writeLog("lost again");
  EXPECT_TRUE(QFileInfo(dir.path() + "/log/20260307.log").isDir());
}

// A link at the day's name (to a file outside the log folder) is never
// written through, nor is a FIFO there (a reader holds it open, so that a
// faulty open would not wait but write into it).
TEST_F(DayLog, ALinkOrAFifoAtTheDaysNameIsSkipped) {
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/log"));
  QFile settings(dir.path() + "/settings.ini");
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("kept");
  settings.close();
  ASSERT_TRUE(QFile::link(dir.path() + "/settings.ini", dir.path() + "/log/20260307.log"));
  const QByteArray fifo = QFile::encodeName(dir.path() + "/log/20260308.log");
  ASSERT_EQ(mkfifo(fifo.constData(), 0644), 0);
  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  biz_CMDSWork::writeLog("lost");
  // Moves to the next date so that this write meets the FIFO instead of the link.
  clock.setNow(QDateTime(QDate(2026, 3, 8), QTime(0, 0, 0, 1)));
  biz_CMDSWork::writeLog("lost too");
  char byte;
  // With nothing written, read gives 0 or -1; a single leaked byte would give 1.
  EXPECT_LT(::read(reader, &byte, 1), 1) << "nothing went into the FIFO";
  ::close(reader);
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), "kept");
  EXPECT_TRUE(QFileInfo(dir.path() + "/log/20260307.log").isSymLink());
}
