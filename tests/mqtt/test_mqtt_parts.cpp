// What "serve --mqtt" reads: the broker's address, the credentials file, command topics and
// their payloads.
#include "mqtt/HomeAssistant.h"
#include "mqtt/MqttAddress.h"
#include "mqtt/MqttCommand.h"
#include "mqtt/MqttCredentials.h"

#include <QTest>

class MqttPartsTest : public QObject {
    Q_OBJECT

private slots:
    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read"); // toString(), or part of the error
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "mqtt://broker"
                               << "mqtt://broker:1883" << true;
        QTest::newRow("bare host and port") << "10.0.0.5:1884"
                                            << "mqtt://10.0.0.5:1884" << true;
        QTest::newRow("tls") << "mqtts://broker.example"
                             << "mqtts://broker.example:8883" << true;
        QTest::newRow("v6") << "mqtt://[::1]:2000"
                            << "mqtt://[::1]:2000" << true;
        QTest::newRow("credentials in the url") << "mqtt://ha:geheim@broker"
                                                << "gehören nicht auf die Befehlszeile" << false;
        QTest::newRow("other scheme") << "http://broker"
                                      << "unbekanntes Protokoll" << false;
        QTest::newRow("path") << "mqtt://broker/x"
                              << "darf nichts folgen" << false;
        QTest::newRow("empty") << ""
                               << "keine Broker-Adresse" << false;
        QTest::newRow("port 0") << "mqtt://broker:0"
                                << "Port 0" << false;
    }
    void address()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        QFETCH(bool, ok);
        const auto parsed = MqttAddress::parse(text);
        QCOMPARE(std::holds_alternative<MqttAddress>(parsed), ok);
        if (ok)
            QCOMPARE(std::get<MqttAddress>(parsed).toString(), read);
        else
            QVERIFY2(std::get<QString>(parsed).contains(read),
                     qPrintable(std::get<QString>(parsed)));
        // The password never appears in what is said about the address.
        if (!ok)
            QVERIFY(!std::get<QString>(parsed).contains(QStringLiteral("geheim")));
    }

    void credentials_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("both") << QByteArray("# für den Broker\r\nuser=ha\r\npassword= a b=c\r\n")
                              << "ha"
                              << " a b=c"
                              << "";
        QTest::newRow("user only") << QByteArray("user=ha\n") << "ha"
                                   << ""
                                   << "";
        QTest::newRow("no user") << QByteArray("password=x\n") << ""
                                 << ""
                                 << "kein Benutzer";
        QTest::newRow("unknown key") << QByteArray("user=ha\nhost=x\n") << ""
                                     << ""
                                     << "Zeile 2: erwartet";
    }
    void credentials()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        const auto loaded = MqttCredentials::parse(text, QStringLiteral("zugang"));
        QVERIFY2(error.isEmpty() ? loaded.error.isEmpty() : loaded.error.contains(error),
                 qPrintable(loaded.error));
        QCOMPARE(loaded.credentials.has_value(), error.isEmpty());
        if (loaded.credentials)
            QCOMPARE(*loaded.credentials, (MqttCredentials{user, password}));
    }

    void credentialsFromEnvironment()
    {
        QProcessEnvironment environment;
        QVERIFY(!MqttCredentials::load(std::nullopt, environment).credentials);
        environment.insert("BILDWART_MQTT_PASSWORD", "x");
        QCOMPARE(MqttCredentials::load(std::nullopt, environment).warnings.size(), 1);
        environment.insert("BILDWART_MQTT_USER", "ha");
        QCOMPARE(MqttCredentials::load(std::nullopt, environment).credentials,
                 (MqttCredentials{"ha", "x"}));
        QVERIFY(!MqttCredentials::load(QStringLiteral("/nonexistent/zugang"), environment)
                     .error.isEmpty());
    }

    // What Home Assistant sends for each writable object, and what it must not reach.
    void commandPayloads_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("line"); // empty: refused
        QTest::newRow("number") << "brightness" << QByteArray("55") << "set brightness=55";
        QTest::newRow("number as float") << "volume" << QByteArray("40.0") << "set volume=40";
        QTest::newRow("fraction") << "volume" << QByteArray("40.5") << "";
        QTest::newRow("switch") << "video_freeze" << QByteArray("on") << "set videofreeze=on";
        QTest::newRow("microphone") << "microphone_mute" << QByteArray("off") << "set micmute=off";
        QTest::newRow("select input") << "input" << QByteArray("hdmi2") << "set input=hdmi2";
        QTest::newRow("power of qx") << "power" << QByteArray("ready") << "set powerstate=ready";
        QTest::newRow("update state") << "power" << QByteArray("updateon") << "";
        QTest::newRow("second line") << "mute" << QByteArray("on\nset volume=100") << "";
        QTest::newRow("not utf-8") << "input" << QByteArray("\xff\xfe") << "";
        QTest::newRow("long") << "input" << QByteArray(100, 'a') << "";
        QTest::newRow("sensor") << "firmware" << QByteArray("1") << "";
        QTest::newRow("connectivity") << "connectivity" << QByteArray("online") << "";
    }
    void commandPayloads()
    {
        QFETCH(QString, object);
        QFETCH(QByteArray, payload);
        QFETCH(QString, line);
        const auto parsed = MqttCommand::parse(object, payload, DisplaySeries::qx);
        QCOMPARE(std::holds_alternative<SetAction>(parsed)
                     ? std::get<SetAction>(parsed).commandText()
                     : QString(),
                 line);
    }

    // The RX series has no "ready": its select does not offer it, its topic does not take it.
    void powerStatesOfTheSeries()
    {
        QVERIFY(std::holds_alternative<QString>(
            MqttCommand::parse("power", "ready", DisplaySeries::rx)));
        const DisplayIdentity rx{"S", "RX", "1", "Aula", DisplaySeries::rx};
        for (const MqttMessage& message : HomeAssistant::discovery(rx, "pi")) {
            if (message.topic.contains(u"/power/"))
                QVERIFY(!message.payload.contains("\"ready\""));
        }
    }

    void commandTopics_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("serial"); // empty: not a command topic
        QTest::addColumn<QString>("object");
        QTest::newRow("command") << "bildwart/S1/volume/set"
                                 << "S1"
                                 << "volume";
        QTest::newRow("state") << "bildwart/S1/volume"
                               << ""
                               << "";
        QTest::newRow("deeper") << "bildwart/S1/a/volume/set"
                                << ""
                                << "";
        QTest::newRow("other base") << "zigbee/S1/volume/set"
                                    << ""
                                    << "";
    }
    void commandTopics()
    {
        QFETCH(QString, topic);
        QFETCH(QString, serial);
        QFETCH(QString, object);
        const auto command = HomeAssistant::commandOf(topic);
        QCOMPARE(command.has_value(), !serial.isEmpty());
        if (command)
            QCOMPARE(*command, std::pair(serial, object));
        // A serial is made a single topic level without wildcards.
        QCOMPARE(HomeAssistant::token(QStringLiteral("a/b+#c d")), QStringLiteral("a_b__c_d"));
    }
};

QTEST_GUILESS_MAIN(MqttPartsTest)
#include "test_mqtt_parts.moc"
