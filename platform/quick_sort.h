#pragma once

namespace platform {

// The class library's quicksort over the index range [left, right]: the middle entry is the pivot
// and is followed through the exchanges, so the order of equal entries is the one the lists
// always had. compare(i, j) compares the entries at two indexes, exchange(i, j) swaps them. The
// scans stay inside the range, so an inconsistent comparison cannot run off it, and the smaller
// part is sorted recursively, the larger one in the loop, so the depth stays logarithmic.
template <typename Compare, typename Exchange>
void IndexQuickSort(int left, int right, const Compare &compare, const Exchange &exchange) {
    while (left < right) {
        int i = left, j = right, p = left + (right - left) / 2;
        do {
            while (i < right && compare(i, p) < 0)
                ++i;
            while (j > left && compare(j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    exchange(i, j);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            if (left < j)
                IndexQuickSort(left, j, compare, exchange);
            left = i;
        } else {
            if (i < right)
                IndexQuickSort(i, right, compare, exchange);
            right = j;
        }
    }
}

}  // namespace platform
