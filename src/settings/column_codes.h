// Column codes: the first four characters of a column item in a column
// layout (ColumnLayoutTable; a leading capital letter folded to lower case),
// by which the report writers head, fill and total a table column.
#pragma once

#include <cstdint>

#include "settings/layout_tags.h"

constexpr uint32_t kColumnNone = LayoutTag("----");  // a column left empty
constexpr uint32_t kColumnIndex = LayoutTag("indx");

// Counts and their shares.
constexpr uint32_t kColumnRequests = LayoutTag("requ");
constexpr uint32_t kColumnBytes = LayoutTag("byte");
constexpr uint32_t kColumnBytesIn = LayoutTag("byti");
constexpr uint32_t kColumnSessions = LayoutTag("sess");
constexpr uint32_t kColumnUniqueSessions = LayoutTag("uses");
constexpr uint32_t kColumnVisitors = LayoutTag("visi");
constexpr uint32_t kColumnUniqueVisitors = LayoutTag("uvis");
constexpr uint32_t kColumnPages = LayoutTag("page");
constexpr uint32_t kColumnErrors = LayoutTag("erro");
constexpr uint32_t kColumnEntries = LayoutTag("fses");
constexpr uint32_t kColumnExits = LayoutTag("lses");
constexpr uint32_t kColumnDuration = LayoutTag("dura");
constexpr uint32_t kColumnTotalTime = LayoutTag("tota");
constexpr uint32_t kColumnCost = LayoutTag("cost");
constexpr uint32_t kColumnPageShare = LayoutTag("%pag");
constexpr uint32_t kColumnSessionShare = LayoutTag("%ses");
constexpr uint32_t kColumnErrorShare = LayoutTag("%err");
constexpr uint32_t kColumnBrokenLinks = LayoutTag("brok");
constexpr uint32_t kColumnCacheHits = LayoutTag("cach");
// Requests by platform; three consecutive codes.
constexpr uint32_t kColumnRequestsWindows = LayoutTag("req1");
constexpr uint32_t kColumnRequestsMac = LayoutTag("req2");
constexpr uint32_t kColumnRequestsUnix = LayoutTag("req3");
// Server errors by class, 1xx to 5xx; five consecutive codes.
constexpr uint32_t kColumnErrorClass1 = LayoutTag("err1");
constexpr uint32_t kColumnErrorClass5 = LayoutTag("err5");
// Advertising.
constexpr uint32_t kColumnAdCount = LayoutTag("cnt4");
constexpr uint32_t kColumnAdPercent = LayoutTag("addp");
constexpr uint32_t kColumnAdCost = LayoutTag("addc");
// Times of an entry.
constexpr uint32_t kColumnTime = LayoutTag("time");
constexpr uint32_t kColumnLastTime = LayoutTag("last");

// Key columns.
constexpr uint32_t kColumnName = LayoutTag("name");
constexpr uint32_t kColumnUser = LayoutTag("user");
constexpr uint32_t kColumnLink = LayoutTag("link");
constexpr uint32_t kColumnUrl = LayoutTag("urls");
constexpr uint32_t kColumnUrlPage = LayoutTag("urlp");
constexpr uint32_t kColumnEngine = LayoutTag("engi");
constexpr uint32_t kColumnBrokenLinkReferrer = LayoutTag("blrf");
constexpr uint32_t kColumnServerError = LayoutTag("sver");
constexpr uint32_t kColumnNameLinked = LayoutTag("naml");
constexpr uint32_t kColumnDomain = LayoutTag("doma");
constexpr uint32_t kColumnClient = LayoutTag("clie");
constexpr uint32_t kColumnCountry = LayoutTag("coun");
constexpr uint32_t kColumnWeekday = LayoutTag("week");
constexpr uint32_t kColumnHour = LayoutTag("hour");
constexpr uint32_t kColumnDate = LayoutTag("date");
constexpr uint32_t kColumnMonth = LayoutTag("mont");

// Streaming clips.
constexpr uint32_t kColumnClipPacketLoss = LayoutTag("capl");
constexpr uint32_t kColumnClipPercentPlayed = LayoutTag("capp");
constexpr uint32_t kColumnClipPercentStreamed = LayoutTag("caps");
constexpr uint32_t kColumnClipListeningTime = LayoutTag("cath");
constexpr uint32_t kColumnClipViewingTime = LayoutTag("catv");
constexpr uint32_t kColumnClipLength = LayoutTag("clen");
constexpr uint32_t kColumnClipBytes = LayoutTag("catt");
constexpr uint32_t kColumnClipExpectedBytes = LayoutTag("cett");
constexpr uint32_t kColumnClipUninterrupted = LayoutTag("cunp");
// Two clip counts shown with their share of the requests.
constexpr uint32_t kColumnClipTx = LayoutTag("cptx");
constexpr uint32_t kColumnClipRx = LayoutTag("cprx");

// Billing.
constexpr uint32_t kColumnBillingCustomer = LayoutTag("bCus");
constexpr uint32_t kColumnBillingId = LayoutTag("bCID");
constexpr uint32_t kColumnBillingMaxConnections = LayoutTag("bMax");
constexpr uint32_t kColumnBillingTransferred = LayoutTag("bMBt");
constexpr uint32_t kColumnBillingAllowance = LayoutTag("bMBa");
constexpr uint32_t kColumnBillingExcess = LayoutTag("bExc");
constexpr uint32_t kColumnBillingTotal = LayoutTag("bTot");
