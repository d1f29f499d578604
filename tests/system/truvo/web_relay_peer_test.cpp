// Web-service and MQTT records carried to the local service ports, where a
// relay written from the message texts checks them and publishes the MQTT
// JSON to a real mosquitto broker; mosquitto_sub must get the builder's object.
#include <stdio.h>
#include <unistd.h>

#include <QJsonArray>

#include "dal_vesk.h"
#include "device_root.h"
#include "netns.h"
#include "peer_fixture.h"

namespace {

constexpr int kBroker = 18830;
const char kTopic[] = "kova/cloud/relay";

std::string mosquittoProgram() {
  for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "mosquitto";
}

// Runs a command and returns what it prints.
std::string output(FILE* pipe) {
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

TEST(WebRelayPeer, MqttMessageReachesTheBrokerAndTextsTheServices) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    PeerProcess broker({mosquittoProgram(), "-p", std::to_string(kBroker)}, root.root() + "/mosquitto.log");
    ASSERT_TRUE(waitForTcpPort(kBroker, kPeerStartMs)) << broker.log();
    const std::string log = root.root() + "/relay.log";
    PeerProcess relay({python(), peerScript("web_relay.py"), "--broker-port", std::to_string(kBroker), "--topic",
                       kTopic, "--log", log},
                      root.root() + "/relay.out");
    ASSERT_TRUE(relay.waitForLog("ready", kPeerStartMs)) << relay.log();

    OwnedWorkers workers;
    dal_vesk vesk;
    const QJsonObject message{{"type", "stream"},
                              {"url", "rtmp://127.0.0.1/live/key"},
                              {"on", true},
                              {"outputs", QJsonArray{1, 2}},
                              {"name", QString::fromUtf8("Bühne 1")}};
    vesk.webSendRtmpState(3000, QStringLiteral("{\"rtmp\":[1,0,0,0]}"));
    vesk.sendCmdDirectForMQTT(3000, 0x11, 0x22, 0x33, 0, 0, message);
    vesk.webBindGetVerifyCode(3000, QStringLiteral("bind:1234"));
    ASSERT_TRUE(workers.settle(3, 30000, 3));
    // The receive loop passes one answer a pass: wait for the last one.
    EXPECT_TRUE(workers.owner.waitFor([&] { return workers.owner.passedOnCount() >= 3; }, 5000));
    workers.owner.stop();

    // Retained: a subscriber that comes after the publication still gets it.
    const std::string received = output(popen(
        ("mosquitto_sub -h 127.0.0.1 -p " + std::to_string(kBroker) + " -t " + kTopic + " -C 1 -W 10").c_str(), "r"));
    QJsonParseError error{};
    const QJsonDocument got = QJsonDocument::fromJson(QByteArray::fromStdString(received), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << received;
    EXPECT_EQ(got.object(), message) << received;

    const auto lines = jsonLines(log);
    ASSERT_EQ(lines.size(), 3u) << readText(log);
    for (const QJsonObject& line : lines) EXPECT_FALSE(line.contains("problem")) << readText(log);
    EXPECT_EQ(lines[0].value("port").toInt(), 9700);
    EXPECT_EQ(lines[0].value("text").toString(), QStringLiteral("{\"rtmp\":[1,0,0,0]}"));
    EXPECT_EQ(lines[1].value("port").toInt(), 1002);
    EXPECT_TRUE(lines[1].value("published").toBool());
    EXPECT_EQ(lines[1].value("header").toString().left(10), QStringLiteral("0200112233"));
    EXPECT_EQ(lines[2].value("port").toInt(), 1002);
    EXPECT_EQ(lines[2].value("text").toString(), QStringLiteral("bind:1234"));

    // Each answer came back on the web path with its record and was passed on.
    const auto carried = workers.owner.carried();
    const auto passed = workers.owner.passedOn();
    ASSERT_EQ(passed.size(), carried.size());
    for (size_t i = 0; i < carried.size(); ++i) {
      EXPECT_EQ(passed[i].seq, carried[i].seq);
      EXPECT_EQ(passed[i].command, carried[i].command);
    }
  });
  EXPECT_EQ(status, 0);
}
