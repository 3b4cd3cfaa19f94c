/*
 * Sorts a vector inside a coroutine: sort passes the whole index range to doSort, which either
 * insertion-sorts it or partitions it around two pivots and comes back to doSort for the parts.
 * Both bounds of a range are inclusive, so left > right means an empty range and is accepted. The
 * comparing loops call pauseDue, whose counter is shared by all recursion levels of one sorter,
 * and a pause suspends the whole chain of awaiting calls.
 */
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "cooperator.h"

namespace korvan {

// An in-place dual-pivot quicksort (insertion sort for ranges of at most 33
// elements) that gives the event loop back through the cooperator while it
// runs, so a long sort never holds the screen for much more than the
// cooperator's budget. compare(a, b) returns a negative, zero or positive int.
template <typename T, typename Compare>
class CooperativeSort {
 public:
  CooperativeSort(Cooperator& cooperator, Compare compare) : cooperator_(cooperator), compare_(std::move(compare)) {}

  // The list is held by reference across pauses, while some elements sit in locals and their slots
  // are moved-from, so the caller must keep it alive and untouched until the task ends.
  QCoro::Task<> sort(std::vector<T>& list) {
    if (list.size() > 1) co_await doSort(list, 0, static_cast<Index>(list.size()) - 1);
  }

 private:
  using Index = std::ptrdiff_t;

  // A cooperation point. The clock is read every few comparisons only.
  bool pauseDue() {
    // With kCheckEvery at 16, calls 1 to 15 return false without asking the cooperator; the 16th
    // asks it and restarts the count.
    if (++sinceCheck_ < kCheckEvery) return false;
    sinceCheck_ = 0;
    return cooperator_.needCooperate();
  }

  QCoro::Task<> doSort(std::vector<T>& a, Index left, Index right) {
    if (right - left <= 32)
      co_await insertionSort(a, left, right);
    else
      co_await dualPivotQuicksort(a, left, right);
  }

  QCoro::Task<> insertionSort(std::vector<T>& a, Index left, Index right) {
    for (Index i = left + 1; i <= right; ++i) {
      T element = std::move(a[i]);
      Index j = i;
      // Strictly greater, so the shift stops at an equal element and equal ones keep their order
      // here.
      while (j > left && compare_(a[j - 1], element) > 0) {
        if (pauseDue()) co_await cooperator_.cooperate();
        a[j] = std::move(a[j - 1]);
        --j;
      }
      a[j] = std::move(element);
    }
  }

  void sortPair(T& x, T& y) {
    if (compare_(x, y) > 0) std::swap(x, y);
  }

  QCoro::Task<> dualPivotQuicksort(std::vector<T>& a, Index left, Index right) {
    // At least 34 elements arrive here, so sixth is 5 or more and the five sample places are
    // distinct: for 0..33 they are 5, 11, 16, 21 and 28.
    const Index sixth = (right - left + 1) / 6;
    const Index index1 = left + sixth;
    const Index index5 = right - sixth;
    const Index index3 = (left + right) / 2;
    const Index index2 = index3 - sixth;
    const Index index4 = index3 + sixth;

    T el1 = std::move(a[index1]), el2 = std::move(a[index2]), el3 = std::move(a[index3]),
      el4 = std::move(a[index4]), el5 = std::move(a[index5]);
    // Nine fixed compare-and-swap steps order the five samples, so pivot1 is not above pivot2 and
    // el3 lies between them.
    sortPair(el1, el2);
    sortPair(el4, el5);
    sortPair(el1, el3);
    sortPair(el2, el3);
    sortPair(el1, el4);
    sortPair(el3, el4);
    sortPair(el2, el5);
    sortPair(el2, el3);
    sortPair(el4, el5);

    T pivot1 = std::move(el2);
    T pivot2 = std::move(el4);
    a[index1] = std::move(el1);
    a[index3] = std::move(el3);
    a[index5] = std::move(el5);
    // The end elements fill the places of the two pivots; both end slots stay moved-from until the
    // pivots are put in place after the partition.
    a[index2] = std::move(a[left]);
    a[index4] = std::move(a[right]);

    Index less = left + 1;
    Index great = right - 1;
    const bool pivotsAreEqual = compare_(pivot1, pivot2) == 0;

    if (pivotsAreEqual) {
      for (Index k = less; k <= great; ++k) {
        const int order = compare_(a[k], pivot1);
        if (pauseDue()) co_await cooperator_.cooperate();
        if (order == 0) continue;
        if (order < 0) {
          if (k != less) std::swap(a[k], a[less]);
          ++less;
          continue;
        }
        // Needs no bound: el3 equals the pivots here, so either it is still ahead or a[k - 1]
        // equals them, and the scan stops there at the latest.
        for (;;) {
          const int fromRight = compare_(a[great], pivot1);
          if (pauseDue()) co_await cooperator_.cooperate();
          if (fromRight > 0) {
            --great;
            continue;
          }
          T ak = std::move(a[k]);
          if (fromRight < 0) {
            a[k] = std::move(a[less]);
            a[less++] = std::move(a[great]);
          } else {
            a[k] = std::move(a[great]);
          }
          a[great--] = std::move(ak);
          break;
        }
      }
    } else {
      // Elements below pivot1 gather before less and those above pivot2 after great; less to k - 1
      // holds the rest, including elements equal to a pivot.
      for (Index k = less; k <= great; ++k) {
        const int toPivot1 = compare_(a[k], pivot1);
        if (pauseDue()) co_await cooperator_.cooperate();
        if (toPivot1 < 0) {
          if (k != less) std::swap(a[k], a[less]);
          ++less;
          continue;
        }
        const int toPivot2 = compare_(a[k], pivot2);
        if (pauseDue()) co_await cooperator_.cooperate();
        if (toPivot2 <= 0) continue;
        // When everything from k to great is above pivot2, great ends at k - 1, a[k] stays where
        // it is and the outer loop ends too.
        while (great >= k) {
          const int greatToPivot2 = compare_(a[great], pivot2);
          if (pauseDue()) co_await cooperator_.cooperate();
          if (greatToPivot2 > 0) {
            --great;
            continue;
          }
          const int greatToPivot1 = compare_(a[great], pivot1);
          if (pauseDue()) co_await cooperator_.cooperate();
          T ak = std::move(a[k]);
          if (greatToPivot1 < 0) {
            a[k] = std::move(a[less]);
            a[less++] = std::move(a[great]);
          } else {
            a[k] = std::move(a[great]);
          }
          a[great--] = std::move(ak);
          break;
        }
      }
    }

    a[left] = std::move(a[less - 1]);
    // Copied, not moved, because the gathering below still compares with both pivots.
    a[less - 1] = pivot1;
    a[right] = std::move(a[great + 1]);
    a[great + 1] = pivot2;

    co_await doSort(a, left, less - 2);
    co_await doSort(a, great + 2, right);
    if (pivotsAreEqual) co_return;

    // A large middle part: gather the elements equal to a pivot at its ends
    // first, so they are not sorted again.
    if (less < index1 && great > index5) {
      // Neither scan needs a bound: the pivots differ, so this one stops at pivot2 in a[great + 1]
      // at the latest, and the next at a[less - 1], which equals pivot1.
      while (compare_(a[less], pivot1) == 0) {
        if (pauseDue()) co_await cooperator_.cooperate();
        ++less;
      }
      while (compare_(a[great], pivot2) == 0) {
        if (pauseDue()) co_await cooperator_.cooperate();
        --great;
      }
      for (Index k = less; k <= great; ++k) {
        const int toPivot1 = compare_(a[k], pivot1);
        if (pauseDue()) co_await cooperator_.cooperate();
        if (toPivot1 == 0) {
          if (k != less) std::swap(a[k], a[less]);
          ++less;
          continue;
        }
        const int toPivot2 = compare_(a[k], pivot2);
        if (pauseDue()) co_await cooperator_.cooperate();
        if (toPivot2 != 0) continue;
        while (great >= k) {
          const int greatToPivot2 = compare_(a[great], pivot2);
          if (pauseDue()) co_await cooperator_.cooperate();
          if (greatToPivot2 == 0) {
            --great;
            continue;
          }
          const int greatToPivot1 = compare_(a[great], pivot1);
          if (pauseDue()) co_await cooperator_.cooperate();
          T ak = std::move(a[k]);
          if (greatToPivot1 < 0) {
            a[k] = std::move(a[less]);
            a[less++] = std::move(a[great]);
          } else {
            a[k] = std::move(a[great]);
          }
          a[great--] = std::move(ak);
          break;
        }
      }
    }
    co_await doSort(a, less, great);
  }

  static constexpr int kCheckEvery = 16;
  Cooperator& cooperator_;
  Compare compare_;
  int sinceCheck_ = 0;
};

}  // namespace korvan
