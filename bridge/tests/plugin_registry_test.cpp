/*
 * Checks key order, duplicate refusal and destruction order in PluginRegistry, and which publishes
 * TextureRegistry passes on to its listener.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/plugin_registry.h"
#include "test_loop.h"

namespace {

// Records its destruction so the test sees the order.
class FakeService : public QObject {
 public:
  // The log is not owned and must outlive the service, because the destructor writes to it.
  FakeService(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}
  ~FakeService() override { log_->append(name_); }

 private:
  QString name_;
  QStringList* log_;
};

TEST(PluginRegistry, KeepsKeysInOrderAndRefusesDuplicates) {
  bridge::Messenger messenger;
  bridge::TextureRegistry textures;
  // Declared outside the inner block so that it survives the registry, whose destruction fills it.
  QStringList destroyed;
  {
    bridge::PluginRegistry registry(messenger, textures);
    for (const QString& key : {QStringLiteral("files"), QStringLiteral("bio"), QStringLiteral("scanner")}) {
      auto& registrar = registry.registrarFor(key);
      EXPECT_EQ(&registrar.messenger(), &messenger);
      EXPECT_EQ(registrar.view(), nullptr);
      registrar.keep(std::make_unique<FakeService>(key, &destroyed));
    }
    // The refused key must leave no trace, so keys() below still has three entries.
    EXPECT_THROW(registry.registrarFor(QStringLiteral("bio")), std::invalid_argument);
    EXPECT_EQ(registry.keys(), (QStringList{"files", "bio", "scanner"}));
  }
  EXPECT_EQ(destroyed, (QStringList{"scanner", "bio", "files"}));
}

TEST(TextureRegistry, PublishesFramesOnlyForKnownIds) {
  bridge::TextureRegistry textures;
  std::vector<std::int64_t> heard;
  textures.setListener([&heard](std::int64_t id) { heard.push_back(id); });
  const auto id = textures.create();
  // A created id starts with a null image until its first publish.
  EXPECT_TRUE(textures.frame(id).isNull());
  QImage frame(4, 2, QImage::Format_RGBA8888);
  frame.fill(Qt::red);
  textures.publish(id, frame);
  // Just one id was created, so id + 100 is unknown; the listener must hear id once and nothing
  // for this call.
  textures.publish(id + 100, frame);
  EXPECT_EQ(textures.frame(id).size(), QSize(4, 2));
  EXPECT_EQ(heard, std::vector<std::int64_t>{id});
  textures.remove(id);
  EXPECT_TRUE(textures.frame(id).isNull());
}

}  // namespace
