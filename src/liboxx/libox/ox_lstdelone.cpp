/*
 * Frees one node, handing its content to del unless it is null; neighbouring nodes are not
 * relinked.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

void ox_lstdelone(t_list *lst, void (*del)(void *))
{
    if (!lst || !del)
        return;
    if (lst->content)
        del(lst->content);
    free(lst);
}
