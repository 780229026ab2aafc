/*
 * Frees a list from its head, moving the caller's pointer along so that it ends up null.
 */
#include "liboxx/liboxx.h"

void ox_lstclear(t_list **lst, void (*del)(void *))
{
    if (!lst || !del)
        return;
    while (*lst) {
        // Saved first, because the node is gone after the next call.
        t_list *next = (*lst)->next;
        ox_lstdelone(*lst, del);
        *lst = next;
    }
}
