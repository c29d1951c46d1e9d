#pragma once

#include <functional>
#include <utility>

namespace testsupport {

// A worker of one of the thread classes whose body is given by the test.
template <typename Base>
class BodyThread : public Base {
public:
    explicit BodyThread(std::function<void(BodyThread &)> body) : body_(std::move(body)) {}
    ~BodyThread() override { this->StopThread(); }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(BodyThread &)> body_;
};

}  // namespace testsupport
