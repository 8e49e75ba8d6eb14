// SPDX-License-Identifier: MIT
#pragma once

// Shared toolkit objects live as long as someone remembers them; the last
// forget deletes.
class CReferenceCounter {
 public:
  CReferenceCounter() = default;
  CReferenceCounter(const CReferenceCounter&) = delete;
  CReferenceCounter& operator=(const CReferenceCounter&) = delete;

  void remember() { ++references; }
  void forget() {
    if (--references == 0) delete this;
  }
  long getNbReference() const { return references; }

 protected:
  virtual ~CReferenceCounter() = default;

 private:
  long references = 1;
};
