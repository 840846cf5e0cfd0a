// Requests as tasks over a pair of pipes: ids, cancellation, matching of responses, the
// peer's own requests, and a peer that closes or dies.
#include "corvane/jsonrpc/connection.h"

#include <sys/resource.h>

#include <algorithm>
#include <set>

#include "connection_fixture.h"
#include "corvane/threading/task_exceptions.h"

namespace corvane::jsonrpc::testing {
namespace {

using threading::EAggregateException;
using threading::TCancellationTokenSource;
using threading::TTaskStatus;

// The text of the first inner exception of the task's error.
std::string ErrorText(const threading::ITask<> &task) {
  // GetException may give null, and the inner list may be empty. Both cases fall back to a fixed
  // text, so a failed comparison still prints something readable.
  const EAggregateException *error = task.GetException();
  if (!error || error->InnerExceptions().empty())
    return "(no error)";
  return ExceptionText(error->InnerExceptions()[0]);
}

// Copies the request's id unchanged, because the connection finds the waiting task by it. For a
// request with id "1" and n 20 the body carries id "1" and the result {"n":20}.
std::string Answer(const nlohmann::json &request, int n) {
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", {{"n", n}}}}.dump();
}

// Eight threads send 25 requests each, so 200 ids are expected. The server thread reads exactly
// 200 requests, so one duplicate id would leave the set smaller than the expected "1" to "200".
TEST_F(ConnectionTest, IdsCountFromOneAndStayUniqueAcrossThreads) {
  connection->Start();
  constexpr int kThreads = 8, kEach = 25;
  std::set<std::string> seen;
  // The answers have to come from a separate thread, since each sender blocks in GetResult before
  // it sends its next request.
  std::thread server([&] {
    for (int i = 0; i < kThreads * kEach; ++i) {
      auto request = peer.ReadMessage();
      // ReadMessage gives null when no frame came in time or the stream ended, and indexing into
      // that would not give an id.
      if (request.is_null())
        return;
      seen.insert(request["id"].get<std::string>());
      peer.Send(Answer(request, request["params"]["n"].get<int>() * 2));
    }
  });
  std::vector<std::thread> senders;
  // One slot per sender, so the threads write without a lock. The slots are read after the joins.
  std::vector<std::string> failures(kThreads);
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The number is different for each request because i stays below 1000: thread 3 at i 4
        // sends 3004 and must get 6008. An answer handed to another thread's request would show up
        // as a wrong value.
        int n = t * 1000 + i;
        auto task =
            connection->SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{n});
        if (task->GetResult().N != 2 * n)
          failures[t] = "a wrong answer";
      }
    });
  for (auto &s : senders)
    s.join();
  // The join also makes it safe to read the set of seen ids below, which the server thread fills
  // without a lock.
  server.join();
  for (const auto &f : failures)
    EXPECT_EQ(f, "");
  std::set<std::string> expected;
  for (int i = 1; i <= kThreads * kEach; ++i)
    expected.insert(std::to_string(i));
  EXPECT_EQ(seen, expected);
}

TEST_F(ConnectionTest, IdsTheServerSeesAreDecimalStrings) {
  connection->Start();
  std::set<std::string> ids;
  std::vector<std::shared_ptr<ITask<Value>>> tasks;
  for (int i = 0; i < 3; ++i)
    tasks.push_back(
        connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{i})));
  // The requests are read after the three have been sent, and their order on the pipe does not
  // matter because the ids go into a set.
  for (int i = 0; i < 3; ++i) {
    auto request = peer.ReadMessage();
    // Checked first because get<std::string> throws on a JSON number.
    ASSERT_TRUE(request["id"].is_string());
    ids.insert(request["id"].get<std::string>());
    // Each request gets an answer so that the waits at the end of the test return.
    peer.Send(Answer(request, 0));
  }
  EXPECT_EQ(ids, (std::set<std::string>{"1", "2", "3"}));
  for (auto &t : tasks)
    t->Wait();
}

TEST_F(ConnectionTest, AnUnregisteredMethodRaisesAtOnceAndWritesNothing) {
  connection->Start();
  try {
    // The exception has to leave the call itself. If it were stored in the returned task instead,
    // the next line would record a failure.
    connection->SendRequestAsync(MessageType<TUnregisteredRequest>(), Value::From(TNumber{1}));
    ADD_FAILURE() << "sent";
  } catch (const EArgumentException &e) {
    EXPECT_EQ(e.Message(), "No contract for the method: \"test/nobody\"");
  }
  // A marker behind the refused request: the pipe keeps its order, so a request written by mistake
  // would be read before the ping.
  connection->SendNotificationAsync(MessageType<TPingNotification>(), Value::From(TNumber{3}))
      ->Wait();
  EXPECT_EQ(peer.ReadMessage()["method"], "test/ping"); // the first thing the peer reads
}

TEST_F(ConnectionTest, RegisteringAMissingOrNamelessTypeIsAnArgumentError) {
  struct TNameless final : TNotificationType<TNumber> {
    std::string_view Method() const override { return ""; }
  };
  // A null type and a type with an empty method name are told apart by their exception types; the
  // second case also checks the text.
  EXPECT_THROW(connection->RegisterProtocol(nullptr), EArgumentNilException);
  try {
    connection->RegisterProtocol(MessageType<TNameless>());
    ADD_FAILURE();
  } catch (const EArgumentException &e) {
    EXPECT_EQ(e.Message(), "aType.Method is empty");
  }
}

TEST_F(ConnectionTest, ACancelledRequestTellsThePeerOnceAndEndsAsThePeerAnswers) {
  // Both cases cancel in the same way. What the peer then answers decides the final status: error
  // -32800 gives Canceled, while an ordinary result still completes the task.
  struct {
    const char *answer; // %s: the id
    TTaskStatus status;
  } cases[] = {
      {R"({{"jsonrpc":"2.0","id":"{}","error":{{"code":-32800,"message":"Request canceled"}}}})",
       TTaskStatus::Canceled},
      {R"({{"jsonrpc":"2.0","id":"{}","result":{{"n":5}}}})", TTaskStatus::RanToCompletion},
  };
  // Guards the list of ids, since the cancel callback may run on a different thread from the test.
  std::mutex cancels_mu;
  std::vector<TRequestId> cancels;
  connection->OnCancelRequest = [&](const TRequestId &id) {
    std::lock_guard lock(cancels_mu);
    cancels.push_back(id);
  };
  connection->Start();
  for (const auto &c : cases) {
    auto source = TCancellationTokenSource::Create();
    auto task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}),
                                             source->GetToken());
    auto request = peer.ReadMessage();
    std::string id = request["id"];
    // Cancelled after the request has been read, so the peer already knows the id when the notice
    // is raised.
    source->Cancel();
    // The answer is held back until the callback has run. Otherwise the task could end before the
    // cancellation was noticed.
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard lock(cancels_mu);
      return !cancels.empty();
    }));
    EXPECT_FALSE(task->IsCompleted()); // it waits for the answer
    // The pattern is picked at run time, hence fmt::runtime. The doubled braces come out as single
    // ones and the lone pair takes the id.
    peer.Send(fmt::format(fmt::runtime(c.answer), id));
    try {
      // Wait throws for the cancelled case and returns for the other. The exception is dropped
      // here because the status check below covers both.
      task->Wait();
    } catch (const EAggregateException &) {
    }
    EXPECT_EQ(task->GetStatus(), c.status);
    if (c.status == TTaskStatus::RanToCompletion) {
      EXPECT_EQ(task->GetResult().As<TNumber>().N, 5);
    }
    std::lock_guard lock(cancels_mu);
    // Comparing the whole list checks the id and also that the callback ran once. Clearing it
    // afterwards keeps the next case from seeing this id.
    EXPECT_EQ(cancels, std::vector<TRequestId>{id});
    cancels.clear();
  }
}

TEST_F(ConnectionTest, APreCancelledUntypedRequestIsWrittenAndTheNoticeFollows) {
  // The connection raises the callback but the notice itself is sent from here, through the same
  // connection that is handling the request.
  connection->OnCancelRequest = [&](const TRequestId &id) {
    connection->SendNotificationAsync(MessageType<TCancelNotification>(),
                                      Value::From(TCancelParams{id}));
  };
  connection->Start();
  // The argument true creates the source already cancelled, so the token is cancelled before the
  // request is sent.
  auto source = TCancellationTokenSource::Create(true);
  auto task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}),
                                           source->GetToken());
  // The untyped form writes the request in spite of the cancelled token. The notice must come
  // second, as the peer could not match an id it has not seen yet.
  auto request = peer.ReadMessage();
  EXPECT_EQ(request["method"], "test/echo");
  auto notice = peer.ReadMessage();
  EXPECT_EQ(notice["method"], "$/cancelRequest");
  EXPECT_EQ(notice["params"]["id"], request["id"]);
  // The message is an arbitrary "x", so the Canceled status below has to come from the code -32800
  // and not from the text.
  peer.Send(nlohmann::json{
      {"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32800}, {"message", "x"}}}}
                .dump());
  EXPECT_THROW(task->GetResult(), EAggregateException);
  EXPECT_EQ(task->GetStatus(), TTaskStatus::Canceled);
}

TEST_F(ConnectionTest, APreCancelledTypedRequestSendsNothing) {
  int before_send = 0;
  connection->OnBeforeSend = [&](TJsonRpcConnection &) { ++before_send; };
  connection->Start();
  auto source = TCancellationTokenSource::Create(true);
  auto task = connection->SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(),
                                                             TNumber{1}, source->GetToken());
  // The peer sends no answer in this test, so the task has to end by itself.
  EXPECT_THROW(task->GetResult(), EAggregateException);
  EXPECT_EQ(task->GetStatus(), TTaskStatus::Canceled);
  // The ping serves as a marker again: had the typed request been written, it would be the first
  // message read.
  connection->SendNotificationAsync(MessageType<TPingNotification>(), Value::From(TNumber{3}))
      ->Wait();
  EXPECT_EQ(peer.ReadMessage()["method"], "test/ping");
  // A typed request that goes through counts two by itself, one for each form. Here it stops
  // before the untyped form, so it adds one and the notification adds the other.
  EXPECT_EQ(before_send, 2); // the typed call and the notification
}

TEST_F(ConnectionTest, OnBeforeSendRunsBeforeEverySend) {
  // Atomic because the callback may run on a sending thread while the test reads the count.
  std::atomic<int> calls{0};
  connection->OnBeforeSend = [&](TJsonRpcConnection &sender) {
    EXPECT_EQ(&sender, connection.get());
    ++calls;
  };
  connection->Start();
  auto typed =
      connection->SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{1});
  peer.Send(Answer(peer.ReadMessage(), 1));
  typed->Wait();
  EXPECT_EQ(calls.load(), 2); // the typed form and the untyped one it sends through
  connection->SendNotificationAsync(MessageType<TPingNotification>(), Value::From(TNumber{1}))
      ->Wait();
  // A notification has no second form to pass through, so it raises the count by one, from 2 to 3.
  EXPECT_EQ(calls.load(), 3);
}

TEST_F(ConnectionTest, ResponsesFindTheirRequestsInAnyOrder) {
  connection->Start();
  auto first = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  auto second = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{2}));
  auto a = peer.ReadMessage();
  auto b = peer.ReadMessage();
  // The two requests may reach the pipe in either order, so they are told apart by their payload
  // and not by the order of reading.
  auto by_n = [&](int n) { return a["params"]["n"] == n ? a : b; };
  // The later request is answered first. Matching by arrival would give 20 to the first task,
  // whereas matching by id gives it 10.
  peer.Send(Answer(by_n(2), 20));
  peer.Send(Answer(by_n(1), 10));
  EXPECT_EQ(first->GetResult().As<TNumber>().N, 10);
  EXPECT_EQ(second->GetResult().As<TNumber>().N, 20);
}

TEST_F(ConnectionTest, TypedResultsOfAnotherTypeAreAnInvalidCast) {
  connection->Start();
  struct TMistyped final : TRequestType<TNumber, std::string> {
    std::string_view Method() const override { return "test/echo"; } // answers a TNumber
  };
  // The call asks for a TNumber while the peer answers with plain text. The answer itself can be
  // read, so the failure comes from the cast and reaches the caller through the task.
  auto task =
      connection->SendRequestAsync<TNumber, TNumber>(MessageType<TTextRequest>(), TNumber{1});
  peer.Send(nlohmann::json{{"jsonrpc", "2.0"}, {"id", peer.ReadMessage()["id"]}, {"result", "text"}}
                .dump());
  EXPECT_THROW(task->GetResult(), EAggregateException);
  EXPECT_EQ(ErrorText(*task), "Invalid cast: string to TNumber.");
}

TEST_F(ConnectionTest, ServerErrorsArriveAsTheirExceptions) {
  connection->Start();
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "untyped");
    // The base task type lets one variable hold the typed and the untyped task, so the checks
    // below are shared.
    std::shared_ptr<threading::ITask<>> task;
    if (typed)
      task =
          connection->SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{1});
    else
      task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
    peer.Send(nlohmann::json{
        {"jsonrpc", "2.0"},
        {"id", peer.ReadMessage()["id"]},
        {"error", {{"code", -32602}, {"message", "Invalid params. x"}, {"data", {{"n", 4}}}}}}
                  .dump());
    try {
      task->Wait();
    } catch (const EAggregateException &) {
    }
    ASSERT_TRUE(task->IsFaulted());
    // One inner exception, and it is the response error itself: the typed form adds no extra layer
    // although it sends through the untyped one.
    ASSERT_EQ(task->GetException()->InnerExceptions().size(), 1u);
    try {
      // Rethrowing is the way to get from the stored exception_ptr back to the concrete type with
      // its code and data.
      std::rethrow_exception(task->GetException()->InnerExceptions()[0]);
    } catch (const EJsonRpcResponseError &e) {
      EXPECT_EQ(e.ErrorCode(), -32602);
      EXPECT_EQ(e.Message(), "Invalid params. x");
      EXPECT_EQ(e.Data().As<TNumber>().N, 4);
    } catch (...) {
      ADD_FAILURE() << ExceptionText(std::current_exception());
    }
  }
  // Two passes, two lines: the typed request is logged once as well, not once for each form.
  EXPECT_EQ(sink->count_containing("Response error: -32602 Invalid params. x"), 2u);
}

TEST_F(ConnectionTest, AResponseWithoutIdIsLoggedAndNeverTakenForTheWaitingOne) {
  connection->Start();
  auto task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  auto request = peer.ReadMessage();
  // With a null id there is no request to match. The error must not be given to the waiting task
  // merely because it is the one outstanding.
  peer.Send(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
  ASSERT_TRUE(Logged("reponse error: code: -32700 message Parse error"));
  EXPECT_FALSE(task->IsCompleted());
  // The real answer still arrives at its task, so the stray error has neither ended nor removed
  // the request.
  peer.Send(Answer(request, 3));
  EXPECT_EQ(task->GetResult().As<TNumber>().N, 3);
}

TEST_F(ConnectionTest, AResponseThatCannotBeReadEndsItsRequest) {
  connection->Start();
  auto task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  // The id is valid but n is text where a number is needed. The request can still be identified,
  // so its task faults instead of waiting forever.
  peer.Send(
      nlohmann::json{{"jsonrpc", "2.0"}, {"id", peer.ReadMessage()["id"]}, {"result", {{"n", "x"}}}}
          .dump());
  EXPECT_THROW(task->GetResult(), EAggregateException);
  EXPECT_TRUE(task->IsFaulted());
  EXPECT_EQ(sink->count_containing("Deserialize message error."), 1u);
}

TEST_F(ConnectionTest, ASecondResponseToARequestIsLoggedAndDropped) {
  threading::TManualResetEvent holding(false), release(false);
  // The handler reports that it is running and then blocks, which keeps the dispatcher busy until
  // the test sets the release event.
  connection->RegisterNotificationHandler("test/ping",
                                          [&](const Value &, const TCancellationToken &) {
                                            holding.SetEvent();
                                            release.WaitFor();
                                          });
  connection->Start();
  auto task = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  auto request = peer.ReadMessage();
  // With the dispatcher held, both answers are read before the first is handed over.
  peer.Send(R"({"jsonrpc":"2.0","method":"test/ping"})");
  // The answers must not be sent before the handler is known to be blocking, or the first could be
  // handed over before the second is read.
  ASSERT_TRUE(holding.WaitFor(kPatienceMs));
  peer.Send(Answer(request, 1));
  peer.Send(Answer(request, 2));
  // The second answer is refused while the first is still waiting to be handed over, so a request
  // counts as answered once its response has been read.
  ASSERT_TRUE(Logged("Deserialize message error."));
  release.SetEvent();
  try {
    task->Wait();
  } catch (const EAggregateException &) {
  }
  ASSERT_EQ(task->GetStatus(), TTaskStatus::RanToCompletion) << ErrorText(*task);
  // The value 1 comes from the first answer; the second, with 2, has not replaced it.
  EXPECT_EQ(task->GetResult().As<TNumber>().N, 1);
  // The connection reads on.
  auto next = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{2}));
  peer.Send(Answer(peer.ReadMessage(), 3));
  EXPECT_EQ(next->GetResult().As<TNumber>().N, 3);
}

TEST_F(ConnectionTest, WaitingRequestsEndWithPipeClosed) {
  for (bool peer_ends : {false, true}) {
    SCOPED_TRACE(peer_ends ? "the peer closes its output" : "Close");
    // Each pass breaks its connection, so it builds its own peer and connection and leaves the
    // fixture's pair alone.
    ScriptedPeer other;
    TJsonRpcConnection conn(other.client_read_fd(), other.client_write_fd());
    conn.RegisterProtocol(MessageType<TEchoRequest>());
    conn.Start();
    auto task = conn.SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
    // Reading the request makes sure it was written and is waiting before either side closes.
    other.ReadMessage();
    if (peer_ends)
      other.CloseWrite();
    else
      conn.Close();
    EXPECT_THROW(task->GetResult(), EAggregateException);
    EXPECT_EQ(ErrorText(*task), "Pipe closed.");
    // Sending after the end does not throw at the call. The failure is stored in the new task,
    // with the same text as for a request that was already waiting.
    auto later = conn.SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{2}));
    EXPECT_THROW(later->GetResult(), EAggregateException);
    EXPECT_EQ(ErrorText(*later), "Pipe closed.");
  }
}

TEST_F(ConnectionTest, AStaleResponseDoesNotKeepAWaitingRequestBusy) {
  connection->Start();
  auto answered =
      connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  auto request = peer.ReadMessage();
  peer.Send(Answer(request, 1));
  answered->Wait();
  auto waiting = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{2}));
  auto second = peer.ReadMessage();
  // Sends the first answer again, while another request is waiting, under an id that no longer
  // belongs to a waiting one.
  peer.Send(Answer(request, 1)); // answered already
  ASSERT_TRUE(Logged("Deserialize message error."));
  // RUSAGE_SELF covers the process with its threads, so a reader spinning on the stale answer
  // would be seen here.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  getrusage(RUSAGE_SELF, &after);
  // User and system time together in microseconds: 0 s 1200 us of user time and 0 s 800 us of
  // system time give 2000.
  auto cpu_us = [](const rusage &r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  // The limit is 50 ms of processor time in a wait of one second, about 5 percent of one core. A
  // busy loop would use close to 1000000 us.
  EXPECT_LT(cpu_us(after) - cpu_us(before), 50000);
  EXPECT_FALSE(waiting->IsCompleted());
  peer.Send(Answer(second, 2));
  EXPECT_EQ(waiting->GetResult().As<TNumber>().N, 2);
}

TEST_F(ConnectionTest, WritingToADeadPeerFailsAndTheProcessLives) {
  connection->Start();
  // With no reader left, a write to the pipe fails with EPIPE and raises SIGPIPE, whose default
  // action ends the process. Reaching the checks below shows that the signal does not do so.
  peer.CloseRead();
  auto notification =
      connection->SendNotificationAsync(MessageType<TPingNotification>(), Value::From(TNumber{1}));
  notification->Wait();
  // A notification that cannot be written still completes normally, and its failure appears in the
  // log. Callers cannot learn of it from the task.
  EXPECT_EQ(notification->GetStatus(), TTaskStatus::RanToCompletion);
  EXPECT_TRUE(Logged("Send notification failed"));
  // A request has an answer to deliver, so here the broken pipe does surface as an error in the
  // task.
  auto request = connection->SendRequestAsync(MessageType<TEchoRequest>(), Value::From(TNumber{1}));
  EXPECT_THROW(request->GetResult(), EAggregateException);
  EXPECT_EQ(ErrorText(*request), "Pipe closed.");
}

TEST_F(ConnectionTest, ThePeersRequestsGetTheirHandlersAnswers) {
  // The handler returns its answer through the first parameter. The case below sends 21 and
  // expects 42; empty params would give -1.
  connection->RegisterRequestHandler(
      "test/echo", [](Value &result, const Value &params, const TCancellationToken &) {
        result = Value::From(TNumber{params.IsEmpty() ? -1 : 2 * params.As<TNumber>().N});
      });
  connection->RegisterRequestHandler("test/cancelled",
                                     [](Value &, const Value &, const TCancellationToken &) {
                                       throw threading::EOperationCanceled("stop");
                                     });
  connection->RegisterRequestHandler("test/failing",
                                     [](Value &, const Value &, const TCancellationToken &) {
                                       throw EArgumentException("bad input");
                                     });
  connection->RegisterRequestHandler("test/refused",
                                     [](Value &, const Value &, const TCancellationToken &) {
                                       throw EJsonRpcResponseError("refused", -32001);
                                     });
  connection->Start();
  // The cases fix how a handler's outcome becomes a response: cancellation gives -32800 with a set
  // text in place of "stop", a response error keeps its own code and message, and another
  // exception gives -32603 with its class name in front. The upper-case name reaches the handler
  // registered in lower case.
  struct {
    const char *method;
    nlohmann::json expected; // the response without "jsonrpc" and "id"
  } cases[] = {
      {"TEST/ECHO", {{"result", {{"n", 42}}}, {"error", nullptr}}},
      {"test/missing",
       {{"error",
         {{"code", -32601},
          {"message", "The method \"test/missing\" does not exist / is not available."}}}}},
      {"test/cancelled", {{"error", {{"code", -32800}, {"message", "Operation canceled"}}}}},
      {"test/failing",
       {{"error", {{"code", -32603}, {"message", "EArgumentException: bad input"}}}}},
      {"test/refused", {{"error", {{"code", -32001}, {"message", "refused"}}}}},
  };
  int id = 100;
  for (const auto &c : cases) {
    peer.Send(nlohmann::json{
        {"jsonrpc", "2.0"}, {"id", ++id}, {"method", c.method}, {"params", {{"n", 21}}}}
                  .dump());
    auto response = peer.ReadMessage();
    // The id goes out as a JSON number and comes back as a string: 101 is answered with "101".
    EXPECT_EQ(response["id"], std::to_string(id)) << c.method;
    // With the two common members removed the rest is compared as a whole, so an unexpected extra
    // member fails the case too.
    response.erase("jsonrpc");
    response.erase("id");
    EXPECT_EQ(response, c.expected) << c.method;
  }
}

TEST_F(ConnectionTest, ThePeersCancelNoticeCancelsTheRunningHandler) {
  threading::TManualResetEvent entered(false);
  connection->RegisterRequestHandler(
      "test/slow", [&](Value &result, const Value &, const TCancellationToken &token) {
        entered.SetEvent();
        // Blocks until the token is cancelled, so the handler cannot finish unless the peer's
        // notice takes effect while it runs.
        token.Source()->GetWaitHandle().WaitFor();
        result = Value::From(TNumber{1});
      });
  // The connection leaves it to this callback to recognise a cancel notice and extract the id. The
  // cast gives null for other kinds of message, and an empty params is rejected before it is
  // converted.
  connection->OnIsCancelRequestMessage = [](const TJsonRpcMessage &message, TRequestId &id) {
    auto *n = dynamic_cast<const TNotificationMessage *>(&message);
    if (!n || n->Method != "$/cancelRequest" || n->Params.IsEmpty())
      return false;
    id = n->Params.As<TCancelParams>().Id;
    return true;
  };
  connection->Start();
  peer.Send(R"({"jsonrpc":"2.0","id":"s1","method":"test/slow"})");
  // The notice is sent after the handler has started, so it has to reach a running handler and not
  // one still waiting its turn.
  ASSERT_TRUE(entered.WaitFor(kPatienceMs));
  peer.Send(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":"s1"}})");
  auto response = peer.ReadMessage();
  // The handler did set a result after it woke, yet the response is the cancellation error: a
  // cancelled token outweighs the result.
  EXPECT_EQ(response["error"]["code"], -32800);
  EXPECT_TRUE(Logged("Received cancel request. id: s1"));
}

TEST_F(ConnectionTest, ThePeersNotificationsWithoutHandlerAreLogged) {
  connection->Start();
  peer.Send(R"({"jsonrpc":"2.0","method":"test/unheard","params":{}})");
  // A JSON-RPC notification has no id and gets no reply, so the log is where the missing handler
  // shows.
  EXPECT_TRUE(Logged("Notification method \"test/unheard\" not found."));
}

TEST_F(ConnectionTest, TheTraceOfWrittenBodiesHidesEnvironmentValues) {
  connection->Start();
  // One value has a name that sounds secret and the other an ordinary one. Both must stay out of
  // the log, so the hiding cannot depend on the name.
  TEnvironment environment{"host", {"TOKEN=hunter2", "PATH=/secret/bin"}};
  connection
      ->SendNotificationAsync(MessageType<TEnvironmentNotification>(), Value::From(environment))
      ->Wait();
  auto sent = peer.ReadMessage();
  EXPECT_EQ(sent["params"]["envVars"][0], "TOKEN=hunter2"); // the peer gets them
  EXPECT_EQ(sink->count_containing("hunter2"), 0u);
  EXPECT_EQ(sink->count_containing("/secret/bin"), 0u);
  EXPECT_EQ(sink->count_containing("\"host\""), 1u); // the body is logged all the same
}

TEST_F(ConnectionTest, CloseTwiceDoesNothingMore) {
  connection->Start();
  connection->Close();
  connection->Close();
  // The line is logged once, so the second call returns before it gets that far.
  EXPECT_EQ(sink->count_containing("Closing connection..."), 1u);
}

} // namespace
} // namespace corvane::jsonrpc::testing
