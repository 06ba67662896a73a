/*
 * Single-service forms wrap the name in a one-element list for the list forms.
 */
#include "system/NetworkServices.h"

void NetworkServices::enableInterface(const QString &service)
{
    enableInterfaces(QStringList {service});
}

void NetworkServices::disableInterface(const QString &service)
{
    disableInterfaces(QStringList {service});
}
