/*
 * Counts nodes up to the null link; a null list gives 0.
 */
#include "liboxx/liboxx.h"

int ox_lstsize(t_list *lst)
{
    int n = 0;

    for (; lst; lst = lst->next)
        n++;
    return n;
}
