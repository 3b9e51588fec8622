#include "shell/body_pieces.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace tavro {
namespace {

using namespace std::chrono_literals;

// What one piece was answered, once it was.
struct Answered {
  std::promise<std::pair<Answer, bool>> promise;
  std::future<std::pair<Answer, bool>> future = promise.get_future();
  BodyPieces::Reply reply() {
    return [this](Answer answer, bool more) { promise.set_value({std::move(answer), more}); };
  }
  std::pair<Answer, bool> get() {
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    return future.get();
  }
};

// The whole body, read the way a file write reads it.
Answer read_all(const ByteSource& body, std::string& into) {
  char buffer[7];
  for (;;) {
    auto n = body(buffer);
    if (!n) return Answer{false, n.error().message};
    if (*n == 0) return Answer{true, "null"};
    into.append(buffer, *n);
  }
}

TEST(BodyPieces, ReadsThePiecesInOrderAndAnswersEachWhenTaken) {
  std::string read;
  std::promise<void> done;
  std::vector<std::unique_ptr<Answered>> answers;
  {
    BodyPieces pieces([&](const ByteSource& body) { return read_all(body, read); }, 30s, [&] { done.set_value(); });
    const char* texts[] = {"first piece, ", "second, ", "", "last"};
    for (int i = 0; i < 4; ++i) {
      answers.push_back(std::make_unique<Answered>());
      pieces.add(texts[i], i == 3, answers.back()->reply());
      // The bridge sends the next piece only once this one is answered.
      const auto [answer, more] = answers.back()->get();
      EXPECT_EQ(more, i < 3);
      EXPECT_TRUE(answer.ok);
    }
    done.get_future().wait();
  }
  EXPECT_EQ(read, "first piece, second, last");
}

// An operation that answers before it has read everything (a forbidden path)
// gives its answer to every piece not yet taken, and to any that comes later.
TEST(BodyPieces, AnAnswerBeforeTheEndGoesToEveryPieceLeft) {
  std::promise<void> done;
  BodyPieces pieces(
      [](const ByteSource&) {
        return Answer{false, "forbidden path: /etc/x"};
      },
      30s, [&] { done.set_value(); });
  Answered first;
  pieces.add("bytes", false, first.reply());
  EXPECT_EQ(first.get().first.text, "forbidden path: /etc/x");
  done.get_future().wait();
  Answered late;
  pieces.add("more", true, late.reply());
  const auto [answer, more] = late.get();
  EXPECT_FALSE(more);
  EXPECT_EQ(answer.text, "forbidden path: /etc/x");
}

// The page that stops sending: the read fails after the patience, so the
// write gives up (and removes its temporary file) instead of waiting forever.
TEST(BodyPieces, APageThatStopsSendingFailsTheReadAfterThePatience) {
  std::string read;
  std::promise<Answer> result;
  std::promise<void> done;
  BodyPieces pieces(
      [&](const ByteSource& body) {
        Answer answer = read_all(body, read);
        result.set_value(answer);
        return answer;
      },
      200ms, [&] { done.set_value(); });
  Answered first;
  pieces.add("only the first", false, first.reply());
  EXPECT_TRUE(first.get().second);
  auto answer = result.get_future();
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(answer.get().text, "the page stopped sending the file");
  EXPECT_EQ(read, "only the first");
  done.get_future().wait();
}

// Ending the program while a body is still coming ends its read at once.
TEST(BodyPieces, DestroyingEndsTheReadThatWaits) {
  std::string read;
  std::string seen;
  {
    BodyPieces pieces(
        [&](const ByteSource& body) {
          Answer answer = read_all(body, read);
          seen = answer.text;
          return answer;
        },
        std::chrono::hours(1), [] {});
    Answered first;
    pieces.add("part", false, first.reply());
    first.get();
  }
  EXPECT_EQ(seen, "the page stopped sending the file");
}

}  // namespace
}  // namespace tavro
