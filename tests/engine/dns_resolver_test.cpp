// Reverse lookups against a real DNS server on loopback: dnsmasq, started
// by the test on a free port with its own PTR data, and stopped after it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/ipv4.h"
#include "engine/dns/dns_cache.h"
#include "engine/dns/dns_resolver.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "hit_fixture.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Takes the first of the usual places that holds a program we may execute. An empty result makes
// the fixture skip its tests instead of failing them.
std::string FindDnsmasq() {
  for (const char* path : {"/usr/sbin/dnsmasq", "/usr/bin/dnsmasq", "/sbin/dnsmasq"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// A port free for both UDP and TCP on 127.0.0.1.
int FreePort() {
  // Binding to port 0 lets the system choose a UDP port, getsockname reads it back into the same
  // address, and the TCP socket then tries that very port. Both are closed before returning so
  // that dnsmasq can bind it. After 20 attempts without success the result is 0, which Start
  // treats as a failure.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(udp);
      continue;
    }
    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    const bool ok = bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(tcp);
    close(udp);
    if (ok) return ntohs(a.sin_port);
  }
  return 0;
}

// A TCP connection is used as the sign that the server is up, because UDP has no handshake that
// would tell whether anyone listens.
bool TcpReady(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// dnsmasq answering PTR queries from its own hosts file and PTR records,
// "no such domain" for the private addresses it does not know.
class Dnsmasq {
 public:
  // Starts the server as a child process and returns true once it accepts connections. It waits up
  // to 100 rounds of 50 ms, about 5 seconds. On a timeout pid_ is kept, so Stop can still end the
  // child.
  bool Start(const std::string& hostsFile, const std::vector<std::string>& extra) {
    const std::string binary = FindDnsmasq();
    port_ = FreePort();
    if (binary.empty() || port_ == 0) return false;
    std::vector<std::string> args = {binary,
                                     "--no-daemon",
                                     "--port=" + std::to_string(port_),
                                     "--listen-address=127.0.0.1",
                                     "--bind-interfaces",
                                     "--no-resolv",
                                     "--no-hosts",
                                     "--bogus-priv",
                                     "--conf-file=/dev/null",
                                     "--pid-file=",
                                     "--addn-hosts=" + hostsFile};
    // As root it would change to another user, who may not read our files.
    if (getuid() == 0) args.push_back("--user=root");
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      // The pointers lead into the strings of args, which the child has as its own copy after the
      // fork. The list must end with a null pointer for execv.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      // Reached when execv fails. _exit skips the exit handlers and stream buffers inherited from
      // the test program, which would otherwise run or be written a second time.
      _exit(127);
    }
    if (pid_ < 0) return false;
    for (int i = 0; i < 100; ++i) {
      if (TcpReady(port_)) return true;
      int status = 0;
      // The child has already ended, for instance because it could not bind its port. This call
      // has collected it, so pid_ is cleared: the number may be reused, and Stop must not signal a
      // stranger.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Stop() {
    // The test for a positive number matters: kill with -1 would signal every process we are
    // allowed to. Waiting afterwards collects the child, and clearing pid_ makes a second Stop
    // harmless.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  ~Dnsmasq() { Stop(); }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class ReverseDnsTest : public HitTest {
 protected:
  void SetUp() override {
    HitTest::SetUp();
    // Skipping leaves SetUp at once, but TearDown still runs, so it has to cope with a server,
    // cache and resolver that were never set up.
    if (FindDnsmasq().empty()) GTEST_SKIP() << "dnsmasq is not installed: the reverse-DNS tests need it";
    ASSERT_TRUE(WriteFile(dir_.file("hosts"),
                          "10.9.8.10 host-a.example.com\n"
                          "10.9.8.20 mail.example.org\n"));
    // Two odd PTR answers are added: one address gets its own reverse-zone name back, the other a
    // name that looks like an address. Neither may be taken as a host name.
    ASSERT_TRUE(server_.Start(dir_.file("hosts"),
                              {"--ptr-record=11.8.9.10.in-addr.arpa,11.8.9.10.in-addr.arpa",
                               "--ptr-record=13.8.9.10.in-addr.arpa,4.3.2.1"}))
        << "dnsmasq did not start";
    std::snprintf(gSettings.dnrfile, sizeof gSettings.dnrfile, "%s", dir_.file("dnr.cache").c_str());
    gSettings.dnr = 1;
    gSettings.dnr_ttl = 10;
    // The port is set before the resolver starts, so that its queries go to the test server and
    // not to the usual DNS port.
    ResolverServerPort = server_.port();
    DNSCache = new CKDNSCache(kDNSListIncr, false);
    StartReverseResolver("127.0.0.1", 2, 2, 50);
  }
  void TearDown() override {
    // Lookups still in flight are finished first, while the server runs and before the cache their
    // answers go to is released.
    DrainLookups();
    FreeRunDNS();
    ResolverServerPort = 0;
    server_.Stop();
    HitTest::TearDown();
  }
  // Leaves nothing in flight for the next test.
  static void DrainLookups() {
    // The number of rounds is limited, so a lost answer cannot hang the test program.
    for (int i = 0; i < 200 && LookupsOutstanding > 0; ++i) PollResolverFor(0);
    ReleaseFinishedLookups();
  }
  // Polls until every lookup sent is answered; a clone finishes with its first.
  static void WaitForAnswers() {
    for (int i = 0; i < 100 && LookupsOutstanding > 0; ++i) PollResolverFor(0);
  }
  // Feeds one hit per client. New clients join the list in the order they come, so a position in
  // the argument is also the index the tests pass to ClientName.
  DomainStats* DomainWithClients(const std::vector<const char*>& clients) {
    Start();
    for (const char* c : clients) {
      FixtureHit h;
      h.client = c;
      Feed(h);
    }
    return domain;
  }
  std::string ClientName(int index) { return GetName(GetStatEntry(domain->client, index)); }

  TempDir dir_;
  Dnsmasq server_;
};

}  // namespace

TEST_F(ReverseDnsTest, ClientsTakeTheirNamesInKeyFormAndEveryAnswerIsCached) {
  DomainWithClients({"10.9.8.10", "10.9.8.11", "10.9.8.12", "10.9.8.13", "www.example.net", "10.9.8.20"});
  ASSERT_EQ(domain->client->used, 6);
  EXPECT_EQ(ResolveDomainClients(domain, 1), 6);
  EXPECT_EQ(ClientName(0), "com.example.host-a");
  EXPECT_EQ(ClientName(1), "10.9.8.11");  // only the reverse-zone name came back
  EXPECT_EQ(ClientName(2), "10.9.8.12");  // no such domain
  EXPECT_EQ(ClientName(3), "10.9.8.13");  // a name that would read as an address
  EXPECT_EQ(ClientName(4), "net.example.www");
  EXPECT_EQ(ClientName(5), "org.example.mail");
  EXPECT_EQ(LookupsStarted, 5);
  EXPECT_EQ(LookupsOutstanding, 0);

  ASSERT_NE(DNSCache->Find(ParseIPv4("10.9.8.10")), nullptr);
  EXPECT_STREQ(DNSCache->Find(ParseIPv4("10.9.8.10")), "com.example.host-a");
  // Failed addresses are cached with an empty name, so they are not asked for again while the
  // entry lasts. They make up the 3 unresolved of the 5 in the saved totals.
  for (const char* failed : {"10.9.8.11", "10.9.8.12", "10.9.8.13"}) {
    ASSERT_NE(DNSCache->Find(ParseIPv4(failed)), nullptr) << failed;
    EXPECT_STREQ(DNSCache->Find(ParseIPv4(failed)), "") << failed;
  }
  DNSCache->Save();
  const std::string file = ReadFile(gSettings.dnrfile);
  EXPECT_NE(file.find("\n10.9.8.10,com.example.host-a,"), std::string::npos);
  EXPECT_NE(file.find("\n10.9.8.12, ,"), std::string::npos);
  EXPECT_NE(file.find("# total addresses  = 5\n# total resolved   = 2\n# total unresolved = 3\n"),
            std::string::npos);
}

TEST_F(ReverseDnsTest, CacheOnlyModeSendsNoLookupAndTheCacheComesFirst) {
  DomainWithClients({"10.9.8.10", "10.9.8.20", "10.9.8.12"});
  DNSCache->Add(ParseIPv4("10.9.8.20"), "org.cached", nullptr);
  DNSCache->Add(ParseIPv4("10.9.8.12"), nullptr, nullptr);
  // With the value 2 the cache alone is consulted. Client 0 is not in it and client 2 is cached as
  // having no name, so both keep their addresses.
  gSettings.dnr = 2;
  ResolveDomainClients(domain, 1);
  EXPECT_EQ(LookupsStarted, 0);
  EXPECT_EQ(ClientName(0), "10.9.8.10");
  EXPECT_EQ(ClientName(1), "org.cached");
  EXPECT_EQ(ClientName(2), "10.9.8.12");

  // With lookups on, the cached ones still cost no lookup.
  gSettings.dnr = 1;
  EXPECT_EQ(ResolveClient(domain, GetStatEntry(domain->client, 2), 2, 0), 2);
  ResolveDomainClients(domain, 1);
  EXPECT_EQ(LookupsStarted, 1);
  EXPECT_EQ(ClientName(0), "com.example.host-a");
}

TEST_F(ReverseDnsTest, ARepeatedAddressQueuesOneLookupAndItsCloneGetsTheSameAnswer) {
  // The second argument is the caller's index, which comes back with the answer. A new address
  // gives 1, a repeated one gives 48879 and is attached to the lookup already made: 2 created, 1
  // sent.
  EXPECT_EQ(QueueReverseLookup("10.9.8.10", 0), 1);
  EXPECT_EQ(QueueReverseLookup("10.9.8.10", 1), 48879);
  EXPECT_EQ(LookupsStarted, 1);
  EXPECT_EQ(LookupsCreated, 2);
  WaitForAnswers();
  // A clone made after the answer came takes the answer too.
  EXPECT_EQ(QueueReverseLookup("10.9.8.10", 2), 48879);
  std::vector<int32_t> callers;
  // Results are handed out in the order they were queued, each with its own caller index, and
  // taking the same answer three times still leaves one item in the cache.
  for (int i = 0; i < 3; ++i) {
    char name[512];
    int32_t caller = -1;
    int failed = 1;
    ASSERT_EQ(StoreLookupResult(name, sizeof name, &caller, &failed), 1);
    EXPECT_EQ(failed, 0);
    EXPECT_STREQ(name, "com.example.host-a");
    callers.push_back(caller);
  }
  EXPECT_EQ(callers, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(DNSCache->Count(), 1);
  char name[512];
  EXPECT_EQ(StoreLookupResult(name, sizeof name, nullptr, nullptr), 0);  // all three taken
}

TEST_F(ReverseDnsTest, AnAnswerNeverRenamesAClientThatNoLongerHasItsAddress) {
  DomainWithClients({"10.9.8.12", "10.9.8.20"});
  // A lookup left from elsewhere names index 0, which holds another address.
  ASSERT_EQ(QueueReverseLookup("10.9.8.10", 0), 1);
  WaitForAnswers();
  // The address of the answer is compared with the client now at that index. They differ, so the
  // client keeps its address, yet the answer is still cached under the address it belongs to.
  EXPECT_EQ(CollectResolvedLookups(domain, 0), -1);
  EXPECT_EQ(ClientName(0), "10.9.8.12");
  EXPECT_STREQ(DNSCache->Find(ParseIPv4("10.9.8.10")), "com.example.host-a");
}

TEST_F(ReverseDnsTest, AFullQueueWaitsForAnswersAndTheTtlEndsTheFinalWait) {
  // Restarts the resolver with a limit of one lookup in flight. Three clients can then be resolved
  // only by waiting for an answer before the next query goes out.
  StartReverseResolver("127.0.0.1", 2, 2, 1);
  DomainWithClients({"10.9.8.10", "10.9.8.20", "10.9.8.12"});
  EXPECT_EQ(QueueReverseLookup("10.9.8.30", -1), 1);
  EXPECT_EQ(QueueReverseLookup("10.9.8.31", -1), 0);  // one in flight at most
  ResolveDomainClients(domain, 1);
  EXPECT_EQ(ClientName(0), "com.example.host-a");
  EXPECT_EQ(ClientName(1), "org.example.mail");
  EXPECT_EQ(LookupsOutstanding, 0);

  // With no time to wait the final flush gives up at once.
  gSettings.dnr_ttl = 0;
  ASSERT_EQ(QueueReverseLookup("10.9.8.10", -1), 1);
  const auto start = std::chrono::steady_clock::now();
  // The lookup was queued just before, so its answer may still be outstanding. TearDown collects
  // what is left.
  EXPECT_EQ(FlushIdleLookups(domain, 1), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ReverseDnsTest, AServerThatDoesNotAnswerLeavesNothingInTheCache) {
  // A socket that takes the queries and never answers them.
  int silent = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len), 0);
  // The port changes before the resolver is started again below, so the new queries go to the
  // silent socket.
  ResolverServerPort = ntohs(a.sin_port);
  DomainWithClients({"10.9.8.10"});
  StartReverseResolver("127.0.0.1", 1, 1, 50);
  ResolveDomainClients(domain, 1);
  // The socket stays open until resolving is over: a closed port could be reported back as
  // unreachable, which would be a different case from silence.
  close(silent);
  EXPECT_EQ(ClientName(0), "10.9.8.10");
  // The result is nullptr and not an empty name. Silence does not prove that the address has no
  // name, so a later run can ask again.
  EXPECT_EQ(DNSCache->Find(ParseIPv4("10.9.8.10")), nullptr);
  EXPECT_EQ(LookupsOutstanding, 0);
}

TEST_F(ReverseDnsTest, BackgroundStepsResolveOneClientPerHit) {
  // The added 4 turns on lookups while hits are being counted, on top of the normal ones.
  gSettings.dnr = 1 | 4;
  Start();
  for (const char* c : {"10.9.8.10", "10.9.8.20", "10.9.8.10"}) {
    FixtureHit h;
    h.client = c;
    Feed(h);
  }
  // Three hits send two lookups, as the third brings back a client that has been asked for.
  EXPECT_EQ(LookupsStarted, 2);
  WaitForAnswers();
  // Answers come in through the following steps and the final pass.
  ResolveDomainClients(domain, 1);
  EXPECT_EQ(ClientName(0), "com.example.host-a");
  EXPECT_EQ(ClientName(1), "org.example.mail");
  EXPECT_EQ(LookupsStarted, 2);
}

TEST_F(ReverseDnsTest, ARunLoadsResolvesAndSavesTheCacheFile) {
  // The fixture's cache is released first, because StartRunDNS makes its own and loads the file
  // written here into it.
  FreeRunDNS();
  ASSERT_TRUE(WriteFile(gSettings.dnrfile, "10.9.8.20,org.fromfile,0\n"));
  ProcessParams params;
  params.dns_server = "127.0.0.1";
  params.dns_timeout = 2;
  params.dns_retries = 2;
  ASSERT_EQ(StartRunDNS(&params), 1);
  ASSERT_NE(DNSCache, nullptr);
  EXPECT_EQ(DNSCache->Count(), 1);
  DomainWithClients({"10.9.8.10", "10.9.8.20"});
  ResolveDomainClients(domain, 1);
  EXPECT_EQ(ClientName(0), "com.example.host-a");
  EXPECT_EQ(ClientName(1), "org.fromfile");
  // Finishing saves the cache and must come before FreeRunDNS, which drops it and leaves the
  // pointer null.
  FinishRunDNS();
  FreeRunDNS();
  EXPECT_EQ(DNSCache, nullptr);
  const std::string file = ReadFile(gSettings.dnrfile);
  EXPECT_NE(file.find("\n10.9.8.10,com.example.host-a,"), std::string::npos);
  // The loaded item had no expiry: it is dropped on saving.
  EXPECT_EQ(file.find("org.fromfile"), std::string::npos);
}

// With nothing in flight every slot of the limit is free.
TEST(DnsLookupLimit, AdaptsByTheAnswerRateWithinItsBounds) {
  // With nothing in flight WaitForLookups returns the current limit itself. Both 20000 and 0 come
  // out as 50.
  StartReverseResolver("", 0, 0, 20000);
  EXPECT_EQ(WaitForLookups(0), 50);
  StartReverseResolver("", 0, 0, 0);
  EXPECT_EQ(WaitForLookups(0), 50);
  StartReverseResolver("", 0, 0, 11);
  // The call with 0 is the starting point for the rate. By the next call nothing has finished, so
  // the limit goes from 11 to 10, and a repeat with the same value leaves it there.
  EXPECT_EQ(AdaptLookupLimit(0), 0);
  EXPECT_EQ(AdaptLookupLimit(10), 0);  // nothing finished: slower
  EXPECT_EQ(WaitForLookups(0), 10);
  EXPECT_EQ(AdaptLookupLimit(10), 0);
  EXPECT_EQ(WaitForLookups(0), 10);
}
